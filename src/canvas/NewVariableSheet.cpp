/*
 * Collects the name and value of a new variable and, when there are rulesets to choose from, the
 * selector it goes to. Without rulesets m_ruleset stays null, and the code that uses it later
 * checks for that. Typed text leaves through the edited signals; text from outside comes in
 * through setTexts(). isValid() holds the rule for committing, and eventFilter() sees the name
 * field's keys before the field does.
 */
#include "NewVariableSheet.h"

#include "ComboBox.h"
#include "SheetParts.h"

#include "model/MediaQueryText.h"
#include "platform/Text.h"
#include "look/ShownText.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace velorin::canvas {

namespace {

// Counts characters as a reader sees them, not UTF-16 units: "e" followed by a combining accent
// counts 1. The finder starts at 0 and steps to each following boundary, so "--a" gives 3 and an
// empty text 0.
qsizetype perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// The ruleset box's choices: the list shows each with its media condition
// (as a card names it), while the box's text, its inline completion and a
// picked choice are the selector alone. (A combo box that can be typed in
// takes its text from the edit role.)
class RulesetChoices : public QAbstractListModel
{
public:
    RulesetChoices(const QStringList &selectors, const QStringList &mediaQueries, QObject *parent)
        : QAbstractListModel(parent)
        , m_selectors(selectors)
        , m_mediaQueries(mediaQueries)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: its rows have no children.
        return parent.isValid() ? 0 : int(m_selectors.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_selectors.size())
            return {};
        const QString &selector = m_selectors[index.row()];
        switch (role) {
        case Qt::EditRole:
            return selector;
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole: {
            // The two lists are matched by row. Where the media list is shorter, value() gives an
            // empty string and the row shows its selector alone.
            const QString media = m_mediaQueries.value(index.row());
            if (media.isEmpty())
                return selector;
            // Both values go in through one arg() call, so a "%2" within the selector is not taken
            // for a placeholder.
            return NewVariableSheet::tr("%1 @media %2")
                .arg(selector, velorin::look::shownLine(model::stripOuterParens(media)));
        }
        default:
            return {};
        }
    }

private:
    QStringList m_selectors;
    QStringList m_mediaQueries;
};

} // namespace

// With no media queries, the box keeps the model it was made with.
NewVariableSheet::NewVariableSheet(const QStringList &rulesetSelectors, QWidget *parent)
    : NewVariableSheet(rulesetSelectors, {}, parent)
{
}

NewVariableSheet::NewVariableSheet(const QStringList &rulesetSelectors, const QStringList &mediaQueries,
                                   QWidget *parent)
    : SheetDialog(QStringLiteral("newVariableSheet"), tr("New Variable"), tr("Add"), parent)
{
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    if (!rulesetSelectors.isEmpty()) {
        m_ruleset = sheet::captionedField(
            fields, tr("Ruleset"), this, [&] { return new ComboBox(rulesetSelectors, QString(), std::nullopt, this); });
        m_ruleset->setObjectName(QStringLiteral("rulesetBox"));
        const bool anyMedia = std::any_of(mediaQueries.cbegin(), mediaQueries.cend(),
                                          [](const QString &media) { return !media.isEmpty(); });
        if (anyMedia) {
            m_ruleset->setModel(new RulesetChoices(rulesetSelectors, mediaQueries, m_ruleset));
            // QComboBox selects a row by itself when it is given a model; this clears it, so that
            // no ruleset looks chosen yet. The box's signals are connected further down, so the
            // sheet reports nothing of this.
            m_ruleset->setCurrentIndex(-1);
        }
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
        // activated() comes from a choice by the user, not from setCurrentIndex(), and carries the
        // row, which tells apart rulesets that share a selector but differ in their media
        // condition.
        connect(m_ruleset, &QComboBox::activated, this, &NewVariableSheet::rulesetChosen);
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

// This body runs before the base classes delete the children, so the box still exists and can be
// disconnected.
NewVariableSheet::~NewVariableSheet()
{
    // The box reports a text that names a choice when it loses the focus,
    // which it does as the dialog hides on its way out: by then this is no
    // sheet to tell.
    if (m_ruleset)
        m_ruleset->disconnect(this);
}

void NewVariableSheet::setTexts(const QString &name, const QString &value, const QString &selector)
{
    // Equal text is left alone, since setText() would move the caret and clear the undo history.
    if (m_name->text() != name)
        m_name->setText(name);
    if (m_value->text() != value)
        m_value->setText(value);
    if (m_ruleset)
        m_ruleset->setBoundText(selector);
    updatePrimaryButton();
}

// The value must not be blank, and the name needs something after its "--", which is added for the
// check when absent. "color" becomes "--color" and passes with 7; an empty name and "--" both
// count 2 and fail, while "-" becomes "---" and passes. A lone combining mark joins the hyphen
// before it, so it still counts 2 and fails.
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
        // Enter on the numeric keypad carries KeypadModifier, so that one is ignored. With another
        // modifier held, such as Shift or Control, the key goes on to the base class.
        const bool moveOn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab)
            && !(key->modifiers() & ~Qt::KeypadModifier);
        if (moveOn) {
            m_value->setFocus(Qt::TabFocusReason);
            // Swallows the key, so that Return does not reach the dialog and Tab does not move the
            // focus a second time.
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
