#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QString>

class QDialog;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The common parts of the canvas's sheets: one look for titles, field
// labels, text fields and the button row. Internal to the sheets.
namespace velorin::canvas::sheet {

// The sheet's column: titled text in bold over the content, 16 pixels
// apart; text is the window's title too.
QVBoxLayout *body(QDialog *dialog, const QString &text);
// Makes dialog, whose layout is complete, a window-modal sheet width
// pixels wide (padding included) and as high as its content, with 20 pixels
// of padding.
void setUp(QDialog *dialog, int width);
QLabel *title(const QString &text, QWidget *parent);
// A field's caption, small and in the secondary colour.
QLabel *caption(const QString &text, QWidget *parent);
// A single-line field in the body size with a monospaced face.
QLineEdit *monospacedField(const QString &placeholder, QWidget *parent);
// Makes caption the label of field: its buddy, and the name assistive
// technology reads for it (and for an editable combo box's text field).
void labelField(QLabel *caption, QWidget *field);
// Adds to into a field under its caption, 6 pixels apart, the caption
// labelling it (labelField()); returns the field that make() makes. The
// caption is made first, so that it comes before its field among the
// sheet's children, as on screen.
template<typename Make>
auto captionedField(QBoxLayout *into, const QString &text, QWidget *parent, Make make)
{
    auto *group = new QVBoxLayout;
    group->setSpacing(6);
    QLabel *label = caption(text, parent);
    group->addWidget(label);
    auto *field = make();
    labelField(label, field);
    group->addWidget(field);
    into->addLayout(group);
    return field;
}
// The next time field takes the focus, the caret goes to the end of its
// text instead of the whole text being selected (which the first key press
// would replace).
void placeCaretAtEndOnFocus(QLineEdit *field);
// The trailing button row: cancel (Escape) and the primary button, which
// Return presses while it is enabled.
QLayout *buttonRow(QPushButton *cancel, QPushButton *primary);

} // namespace velorin::canvas::sheet
