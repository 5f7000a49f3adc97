#include "NewVariableSheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include "platform/Text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace velorin::canvas {

namespace {

qsizetype perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

NewVariableSheet::NewVariableSheet(const QStringList &rulesetSelectors, QWidget *parent)
    : SheetDialog(QStringLiteral("newVariableSheet"), tr("New Variable"), tr("Add"), parent)
{
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    if (!rulesetSelectors.isEmpty()) {
        m_ruleset = sheet::captionedField(
            fields, tr("Ruleset"), this, [&] { return new ComboBox(rulesetSelectors, QString(), std::nullopt, this); });
        m_ruleset->setObjectName(QStringLiteral("rulesetBox"));
    }
    m_name = sheet::captionedField(fields, tr("Name"), this,
                                   [this] { return sheet::monospacedField(tr("--variable-name"), this); });
    m_name->setObjectName(QStringLiteral("nameField"));
    m_value = sheet::captionedField(fields, tr("Value"), this,
                                    [this] { return sheet::monospacedField(tr("e.g. #3b82f6, 1rem, bold"), this); });
    m_value->setObjectName(QStringLiteral("valueField"));
    column()->addLayout(fields);
    finish(340);

    if (m_ruleset) {
        m_ruleset->setOnTab([this] { m_name->setFocus(Qt::TabFocusReason); });
        connect(m_ruleset, &ComboBox::textEdited, this, &NewVariableSheet::selectorEdited);
    }
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        updatePrimaryButton();
        Q_EMIT nameEdited(text);
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString &text) {
        updatePrimaryButton();
        Q_EMIT valueEdited(text);
    });
}

void NewVariableSheet::setTexts(const QString &name, const QString &value, const QString &selector)
{
    if (m_name->text() != name)
        m_name->setText(name);
    if (m_value->text() != value)
        m_value->setText(value);
    if (m_ruleset)
        m_ruleset->setBoundText(selector);
    updatePrimaryButton();
}

bool NewVariableSheet::isValid(QStringView name, QStringView value)
{
    const QStringView trimmedName = platform::trimmedSpaces(name);
    if (platform::trimmedSpaces(value).isEmpty())
        return false;
    const QString fullName =
        trimmedName.startsWith(u"--") ? trimmedName.toString() : platform::concat({u"--", trimmedName});
    return perceivedLength(fullName) > 2;
}

void NewVariableSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // With the ruleset box, neither text field starts with the caret.
    if (m_ruleset) {
        m_ruleset->setFocus(Qt::OtherFocusReason);
    } else {
        sheet::placeCaretAtEndOnFocus(m_name); // typing goes after the "--"
        m_name->setFocus(Qt::OtherFocusReason);
    }
}

bool NewVariableSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Tab in the name field move on; Return never commits there.
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool moveOn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab)
            && !(key->modifiers() & ~Qt::KeypadModifier);
        if (moveOn) {
            m_value->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return SheetDialog::eventFilter(watched, event);
}

bool NewVariableSheet::canCommit() const
{
    return isValid(m_name->text(), m_value->text());
}

} // namespace velorin::canvas
