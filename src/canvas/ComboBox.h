#pragma once

#include <QComboBox>

#include <functional>
#include <optional>

namespace velorin::canvas {

// The editable combo box of the canvas's sheets: free text with a fixed list
// of choices, completing a typed prefix of a choice inline. Its text belongs
// to the owner: the box reports every change by the user (typing, a picked
// choice) through textEdited() and shows what setBoundText() gives it.
//
// Where the owner sets a Tab action, Tab runs it and stays in the box;
// without one, Tab moves on as in any field (a box that swallowed it would
// trap the keyboard). Shift-Tab moves on as usual.
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    // options and placeholder are fixed for the box's life.
    ComboBox(const QStringList &options, const QString &text, const std::optional<QString> &placeholder,
             QWidget *parent = nullptr);

    void setOnTab(std::function<void()> onTab) { m_onTab = std::move(onTab); }
    // Shows text unless the box shows it already (so the caret and the
    // inline completion of the text being typed stay where they are).
    void setBoundText(const QString &text);

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    bool event(QEvent *event) override;

private:
    std::function<void()> m_onTab;
    bool m_updating = false; // echo guard for setBoundText()
};

} // namespace velorin::canvas
