#include "NewRulesetSheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include "platform/Text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas {

NewRulesetSheet::NewRulesetSheet(const QStringList &existingMediaQueries, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("newRulesetSheet"));
    QVBoxLayout *layout = sheet::body(this, tr("New Ruleset"));
    m_selector = sheet::captionedField(
        layout, tr("Selector"), this, [this] { return sheet::monospacedField(tr("e.g. .button, #header, h1"), this); });
    m_selector->setObjectName(QStringLiteral("selectorField"));
    m_mediaQuery = sheet::captionedField(layout, tr("Media Query (optional)"), this, [&] {
        return new ComboBox(existingMediaQueries, QString(), std::nullopt, this);
    });
    m_mediaQuery->setObjectName(QStringLiteral("mediaQueryBox"));

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_add = new QPushButton(tr("Add"), this);
    layout->addLayout(sheet::buttonRow(m_cancel, m_add));
    sheet::setUp(this, 360);

    connect(m_selector, &QLineEdit::textEdited, this, [this](const QString &text) {
        updateAddButton();
        Q_EMIT selectorEdited(text);
    });
    connect(m_mediaQuery, &ComboBox::textEdited, this, &NewRulesetSheet::mediaQueryEdited);
    connect(m_cancel, &QPushButton::clicked, this, &NewRulesetSheet::cancelRequested);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The default button's Return arrives here too; only a present
        // selector commits.
        if (isSelectorPresent(m_selector->text()))
            Q_EMIT commitRequested();
    });
    updateAddButton();
}

void NewRulesetSheet::setTexts(const QString &selector, const QString &mediaQuery)
{
    if (m_selector->text() != selector)
        m_selector->setText(selector);
    m_mediaQuery->setBoundText(mediaQuery);
    updateAddButton();
}

bool NewRulesetSheet::isSelectorPresent(QStringView selector)
{
    return !platform::trimmedSpaces(selector).isEmpty();
}

void NewRulesetSheet::reject()
{
    Q_EMIT cancelRequested();
}

void NewRulesetSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The caret after a selector given to build on (".card ").
    sheet::placeCaretAtEndOnFocus(m_selector);
    m_selector->setFocus(Qt::OtherFocusReason);
}

void NewRulesetSheet::updateAddButton()
{
    m_add->setEnabled(isSelectorPresent(m_selector->text()));
}

} // namespace velorin::canvas
