#include "NewVariableSheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include "platform/Text.h"

#include <QKeyEvent>
#include <QLabel>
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
    : QDialog(parent)
{
    setObjectName(QStringLiteral("newVariableSheet"));
    setWindowTitle(tr("New Variable"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(sheet::title(tr("New Variable"), this));

    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    if (!rulesetSelectors.isEmpty()) {
        auto *group = new QVBoxLayout;
        group->setSpacing(6);
        QLabel *rulesetCaption = sheet::caption(tr("Ruleset"), this);
        group->addWidget(rulesetCaption);
        m_ruleset = new ComboBox(rulesetSelectors, QString(), std::nullopt, this);
        m_ruleset->setObjectName(QStringLiteral("rulesetBox"));
        sheet::labelField(rulesetCaption, m_ruleset);
        group->addWidget(m_ruleset);
        fields->addLayout(group);
    }
    auto *nameGroup = new QVBoxLayout;
    nameGroup->setSpacing(6);
    QLabel *nameCaption = sheet::caption(tr("Name"), this);
    nameGroup->addWidget(nameCaption);
    m_name = sheet::monospacedField(tr("--variable-name"), this);
    m_name->setObjectName(QStringLiteral("nameField"));
    sheet::labelField(nameCaption, m_name);
    nameGroup->addWidget(m_name);
    fields->addLayout(nameGroup);
    auto *valueGroup = new QVBoxLayout;
    valueGroup->setSpacing(6);
    QLabel *valueCaption = sheet::caption(tr("Value"), this);
    valueGroup->addWidget(valueCaption);
    m_value = sheet::monospacedField(tr("e.g. #3b82f6, 1rem, bold"), this);
    m_value->setObjectName(QStringLiteral("valueField"));
    sheet::labelField(valueCaption, m_value);
    valueGroup->addWidget(m_value);
    fields->addLayout(valueGroup);
    layout->addLayout(fields);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_add = new QPushButton(tr("Add"), this);
    layout->addLayout(sheet::buttonRow(m_cancel, m_add));
    sheet::setUp(this, 340);

    if (m_ruleset) {
        m_ruleset->setOnTab([this] { m_name->setFocus(Qt::TabFocusReason); });
        connect(m_ruleset, &ComboBox::textEdited, this, &NewVariableSheet::selectorEdited);
    }
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        updateAddButton();
        Q_EMIT nameEdited(text);
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString &text) {
        updateAddButton();
        Q_EMIT valueEdited(text);
    });
    connect(m_cancel, &QPushButton::clicked, this, &NewVariableSheet::cancelRequested);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (isValid(m_name->text(), m_value->text()))
            Q_EMIT commitRequested();
    });
    updateAddButton();
}

void NewVariableSheet::setTexts(const QString &name, const QString &value, const QString &selector)
{
    if (m_name->text() != name)
        m_name->setText(name);
    if (m_value->text() != value)
        m_value->setText(value);
    if (m_ruleset)
        m_ruleset->setBoundText(selector);
    updateAddButton();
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

void NewVariableSheet::reject()
{
    Q_EMIT cancelRequested();
}

void NewVariableSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
    return QDialog::eventFilter(watched, event);
}

void NewVariableSheet::updateAddButton()
{
    m_add->setEnabled(isValid(m_name->text(), m_value->text()));
}

} // namespace velorin::canvas
