#include "ColorPanel.h"

#include "ColorPanelObserver.h"

#include <QColorDialog>
#include <QEvent>

namespace velorin::pickers {

namespace {

ColorPanel *shared = nullptr;

} // namespace

ColorPanel *ColorPanel::instance()
{
    return shared;
}

ColorPanel *ColorPanel::attach()
{
    if (!shared)
        shared = new ColorPanel;
    ++shared->m_observers;
    return shared;
}

void ColorPanel::detach()
{
    if (--m_observers == 0) {
        // Later: the last picker may go while the dialog reports a change.
        shared = nullptr;
        if (m_dialog)
            m_dialog->hide();
        deleteLater();
    }
}

// The dialog is made when it is first opened: a hidden dialog costs every
// picker's panel its building, and tells a listening screen reader of each
// of its controls as it is built.
ColorPanel::ColorPanel() = default;

ColorPanel::~ColorPanel()
{
    if (m_dialog) {
        m_dialog->removeEventFilter(this);
        disconnect(m_dialog, nullptr, this, nullptr);
        delete m_dialog;
    }
}

QColorDialog *ColorPanel::dialog() const
{
    return m_dialog;
}

QColorDialog *ColorPanel::ensureDialog()
{
    if (m_dialog)
        return m_dialog;
    m_dialog = new QColorDialog;
    m_dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel);
    m_dialog->setModal(false);
    m_dialog->setWindowTitle(tr("Colors"));
    m_dialog->installEventFilter(this);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        if (!m_settingColor && m_owner)
            m_owner->colorChanged(color);
    });
    // A parentless window: whoever deletes every top-level window deletes it
    // too. That ends the session as a closing would.
    connect(m_dialog, &QObject::destroyed, this, [this] {
        m_dialog = nullptr;
        endOwnersSession();
    });
    return m_dialog;
}

void ColorPanel::endOwnersSession()
{
    if (!m_owner)
        return;
    QPointer<ColorPanelObserver> owner = m_owner;
    m_owner = nullptr;
    owner->sessionEnded();
}

void ColorPanel::open(ColorPanelObserver *owner, const std::optional<QColor> &color)
{
    if (m_owner && m_owner != owner) {
        // Hand over: the previous picker's session ends with its last colour.
        QPointer<ColorPanelObserver> previous = m_owner;
        m_owner = nullptr;
        previous->sessionEnded();
    }
    m_owner = owner;
    QColorDialog *dialog = ensureDialog();
    if (color) {
        // Showing the starting colour is no change by the user.
        m_settingColor = true;
        dialog->setCurrentColor(*color);
        m_settingColor = false;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ColorPanel::close(ColorPanelObserver *owner)
{
    if (m_owner != owner)
        return;
    m_owner = nullptr;
    if (m_dialog)
        m_dialog->hide();
}

bool ColorPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by its title bar, by Escape or by hide(): the owner's session
    // ends.
    if (watched == m_dialog && event->type() == QEvent::Hide)
        endOwnersSession();
    return QObject::eventFilter(watched, event);
}

} // namespace velorin::pickers
