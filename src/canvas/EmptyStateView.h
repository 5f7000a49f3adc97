#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace velorin::canvas {

// The screen of a tab with nothing to show: the "{}" mark, the file's name, a
// line on what is missing, what rulesets and variables are, and the buttons
// "New Ruleset" and "New Variable". Subclasses say what is shown and what the
// buttons do.
class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    // Which button leads (filled with the accent); the other is bordered.
    enum class Leading { NewRuleset, NewVariable };

    explicit EmptyStateView(Leading leading, QWidget *parent = nullptr);

    QAbstractButton *newRulesetButton() const { return m_newRuleset; }
    QAbstractButton *newVariableButton() const { return m_newVariable; }

protected:
    // The rulesets and variables rows each come and go with their button.
    void showState(const QString &fileName, const QString &subtitle, bool offerRulesets, bool offerVariables);

    QLabel *nameLabel() const { return m_name; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *rulesetsRow() const { return m_rulesetsRow; }
    QWidget *variablesRow() const { return m_variablesRow; }

    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    QLabel *m_name = nullptr; // owned (children), as are the rest
    QLabel *m_subtitle = nullptr;
    QWidget *m_rulesetsRow = nullptr;
    QWidget *m_variablesRow = nullptr;
    QAbstractButton *m_newRuleset = nullptr;
    QAbstractButton *m_newVariable = nullptr;
    QList<QLabel *> m_details;
};

} // namespace velorin::canvas
