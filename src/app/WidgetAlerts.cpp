#include "WidgetAlerts.h"

#include "look/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace velorin::app {

namespace {

QMessageBox::ButtonRole buttonRole(platform::AlertButton::Role role)
{
    switch (role) {
    case platform::AlertButton::Role::Default:
        return QMessageBox::AcceptRole;
    case platform::AlertButton::Role::Destructive:
        return QMessageBox::DestructiveRole;
    case platform::AlertButton::Role::Cancel:
        return QMessageBox::RejectRole;
    }
    return QMessageBox::AcceptRole;
}

// A failure is told with the warning sign, as a question before something
// that cannot be taken back is; only news is told with the information sign.
QMessageBox::Icon iconOf(platform::AlertRequest::Style style)
{
    switch (style) {
    case platform::AlertRequest::Style::Warning:
    case platform::AlertRequest::Style::Error:
        return QMessageBox::Warning;
    case platform::AlertRequest::Style::Informational:
        return QMessageBox::Information;
    }
    return QMessageBox::Information;
}

// The title with an Alt+letter mnemonic, as buttons have them on Linux: its
// first letter no earlier button of the alert took. An ampersand of the
// title itself is shown as written.
QString withMnemonic(const QString &title, QString &taken)
{
    QString marked = title;
    marked.replace(u'&', QStringLiteral("&&"));
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar letter = marked.at(i);
        if (letter == u'&') {
            ++i; // an escaped ampersand
            continue;
        }
        if (!letter.isLetter() || taken.contains(letter.toUpper()))
            continue;
        taken.append(letter.toUpper());
        marked.insert(i, u'&');
        break;
    }
    return marked;
}

// The folder chooser, which closes its open lists before it closes itself.
// Typing a path opens the name field's completion list, a popup that takes
// the keyboard; Return there closes the dialog with the list still open.
// The window manager then activates the window below while the application
// is still in popup mode, and QApplication ignores an activation it gets in
// that mode, and no later one comes, as the window has the keyboard
// already: it would stay inactive, without Tab moves or shortcuts.
class FolderDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        while (QWidget *popup = QApplication::activePopupWidget()) {
            if (!popup->close())
                break;
        }
        QFileDialog::done(result);
    }
};

} // namespace

std::optional<QUrl> WidgetAlerts::chooseFolder(const platform::FolderPanelRequest &request)
{
    QWidget *parent = qobject_cast<QWidget *>(request.window.data());
    FolderDialog dialog(parent, request.message);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<qsizetype> WidgetAlerts::runAlert(const platform::AlertRequest &request)
{
    QWidget *parent = qobject_cast<QWidget *>(request.window.data());
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(iconOf(request.style));
    // A message may name a selector or a value of megabytes; the box lays
    // out only what its lines can show.
    box.setText(velorin::look::shownLines(request.message));
    box.setInformativeText(velorin::look::shownLines(request.informativeText));
    // File names must never be read as markup. QMessageBox::setTextFormat()
    // reaches the message label only, so set it on every label of the box,
    // the informative one included.
    box.setTextFormat(Qt::PlainText);
    const QList<QLabel *> labels = box.findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    buttons.reserve(request.buttons.size());
    QString taken;
    for (const platform::AlertButton &button : request.buttons) {
        QPushButton *added = box.addButton(withMnemonic(button.title, taken), buttonRole(button.role));
        buttons.append(added);
        if (button.role == platform::AlertButton::Role::Cancel)
            box.setEscapeButton(added);
    }
    // Return answers the first button the request steers to, never one that
    // throws work away: without such a button, Return cancels.
    const auto defaultAt = [&request](platform::AlertButton::Role role) {
        for (qsizetype i = 0; i < request.buttons.size(); ++i) {
            if (request.buttons[i].role == role)
                return i;
        }
        return qsizetype(-1);
    };
    qsizetype returnAnswers = defaultAt(platform::AlertButton::Role::Default);
    if (returnAnswers < 0)
        returnAnswers = defaultAt(platform::AlertButton::Role::Cancel);
    if (returnAnswers >= 0)
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(returnAnswers)));

    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    if (index < 0)
        return std::nullopt;
    return index;
}

} // namespace velorin::app
