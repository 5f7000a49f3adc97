/*
 * Collects a selector and an optional media query and reports each edit through the sheet's
 * signals. An edit of the selector updates the primary button before it is announced; setTexts()
 * updates the button itself, because QLineEdit does not emit textEdited for setText(). Whether the
 * sheet can commit depends on the selector alone, never on the media query.
 */
#include "NewRulesetSheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include "platform/Text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas {

NewRulesetSheet::NewRulesetSheet(const QStringList &existingMediaQueries, QWidget *parent)
    : SheetDialog(QStringLiteral("newRulesetSheet"), tr("New Ruleset"), tr("Add"), parent)
{
    QVBoxLayout *layout = column();
    m_selector = sheet::captionedField(
        layout, tr("Selector"), this, [this] { return sheet::monospacedField(tr("e.g. .button, #header, h1"), this); });
    m_selector->setObjectName(QStringLiteral("selectorField"));
    m_mediaQuery = sheet::captionedField(layout, tr("Media Query (optional)"), this, [&] {
        return new ComboBox(existingMediaQueries, QString(), std::nullopt, this);
    });
    m_mediaQuery->setObjectName(QStringLiteral("mediaQueryBox"));

    finish(360);

    connect(m_selector, &QLineEdit::textEdited, this, [this](const QString &text) {
        updatePrimaryButton();
        Q_EMIT selectorEdited(text);
    });
    connect(m_mediaQuery, &ComboBox::textEdited, this, &NewRulesetSheet::mediaQueryEdited);
}

void NewRulesetSheet::setTexts(const QString &selector, const QString &mediaQuery)
{
    // setText() moves the caret to the end even when the text is the same, so a presenter that
    // hands an edit straight back would disturb typing in the middle of the selector.
    if (m_selector->text() != selector)
        m_selector->setText(selector);
    m_mediaQuery->setBoundText(mediaQuery);
    updatePrimaryButton();
}

bool NewRulesetSheet::isSelectorPresent(QStringView selector)
{
    return !platform::trimmedSpaces(selector).isEmpty();
}

void NewRulesetSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // The caret after a selector given to build on (".card ").
    sheet::placeCaretAtEndOnFocus(m_selector);
    m_selector->setFocus(Qt::OtherFocusReason);
}

bool NewRulesetSheet::canCommit() const
{
    return isSelectorPresent(m_selector->text());
}

} // namespace velorin::canvas
