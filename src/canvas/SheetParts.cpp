/*
 * Makes the pieces a sheet is put together from and fixes its final size. body() starts the
 * column, the caption, field and button helpers fill it, and setUp() comes last, because it
 * measures the finished layout. The widgets belong to the parent passed in.
 */
#include "SheetParts.h"

#include "CanvasLook.h"

#include "look/Fonts.h"
#include "platform/MainQueue.h"
#include "look/Palette.h"
#include "look/TextFields.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::canvas::sheet {

namespace {

// Waits for its field's next focus and then moves the caret to the end,
// after the field's own focus handling has selected its text.
class CaretAtEnd : public QObject
{
public:
    explicit CaretAtEnd(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        // The field is both watched object and parent, so the filter cannot outlive it.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::FocusIn) {
            // One focus is enough: later ones select the text as usual.
            m_field->removeEventFilter(this);
            // An event filter runs before the field handles the event. Moving the caret at once
            // would be undone by the selection that follows, so the move waits for a later turn.
            platform::postToMain(this, [this] {
                m_field->end(false);
                deleteLater();
            });
        }
        return false;
    }

private:
    QLineEdit *m_field; // the parent
};

} // namespace

void placeCaretAtEndOnFocus(QLineEdit *field)
{
    // Not leaked: the field owns it, and it deletes itself after its one use.
    new CaretAtEnd(field);
}

QVBoxLayout *body(QDialog *dialog, const QString &text)
{
    dialog->setWindowTitle(text);
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(16);
    layout->addWidget(title(text, dialog));
    return layout;
}

void setUp(QDialog *dialog, int width)
{
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(false);
    dialog->setFixedWidth(width);
    QLayout *layout = dialog->layout();
    if (!layout)
        return;
    // The padding is set before measuring, as the height taken below includes it.
    layout->setContentsMargins(20, 20, 20, 20);
    layout->activate();
    // Word-wrapped captions grow taller as the sheet gets narrower, so the height is asked for at
    // this very width; the plain size hint could cut off wrapped lines.
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    dialog->setFixedHeight(height);
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(velorin::look::systemFont(13, QFont::Bold));
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(velorin::look::systemFont(10));
    QPalette palette = label->palette();
    // The colour is worked out once from the parent's palette and does not follow later changes of
    // it.
    palette.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(parent->palette()));
    label->setPalette(palette);
    return label;
}

void labelField(QLabel *caption, QWidget *field)
{
    caption->setBuddy(field);
    field->setAccessibleName(caption->text());
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(caption->text());
}

QLineEdit *monospacedField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    velorin::look::holdWholeText(field);
    field->setPlaceholderText(placeholder);
    field->setFont(velorin::look::monospaceFont(13));
    return field;
}

QLayout *buttonRow(QPushButton *cancel, QPushButton *primary)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // An auto-default button becomes the default while it has the focus. With that off for both,
    // Return in a text field keeps pressing the primary button.
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    primary->setAutoDefault(false);
    primary->setDefault(true);
    row->addWidget(primary);
    return row;
}

} // namespace velorin::canvas::sheet
