#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QColorDialog;

namespace velorin::pickers {

class ColorPanelObserver;

// The one colour panel of the application: a non-modal colour dialog of
// Qt's own (not the desktop's), without buttons, with the alpha channel,
// shared by every colour picker. It follows one picker at a time, the owner:
// only the owner hears of its colour changes. A picker that opens it ends
// the previous owner's session first, which commits that owner's last
// colour. The panel exists while any picker does.
class ColorPanel : public QObject
{
    Q_OBJECT

public:
    // The panel, made on first use; null when no picker exists.
    static ColorPanel *instance();

    // Null only while someone else has deleted it (closing every top-level
    // window does); the next opening makes a new one.
    QColorDialog *dialog() const;
    ColorPanelObserver *owner() const { return m_owner; }

private:
    friend class ColorPanelObserver;

    ColorPanel();
    ~ColorPanel() override;

    static ColorPanel *attach();
    void detach();
    void open(ColorPanelObserver *owner, const std::optional<QColor> &color);
    void close(ColorPanelObserver *owner);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QColorDialog *ensureDialog();
    // The dialog's session ends: the owner commits its last colour.
    void endOwnersSession();

    // Owned (a window of its own); cleared when it is destroyed, whoever
    // deletes it. Not a QPointer: the events of its own destruction still
    // reach the filter, and must be compared without a cast.
    QColorDialog *m_dialog = nullptr;
    QPointer<ColorPanelObserver> m_owner;
    int m_observers = 0;
    bool m_settingColor = false;
};

// One picker's side of the colour panel. open() starts a session: the panel
// shows the given colour and, from then on, reports each colour the user
// sets through onChange as upper-case hex text (the starting colour is not
// reported). The session ends when the panel closes, when another picker
// opens it, or when this observer goes away (its picker was removed); each
// way, onClose gets the last reported text, or the starting text when none
// was reported, exactly once.
class ColorPanelObserver : public QObject
{
    Q_OBJECT

public:
    explicit ColorPanelObserver(QObject *parent = nullptr);
    ~ColorPanelObserver() override;

    std::function<void(const QString &)> onChange;
    std::function<void(const QString &)> onClose;

    bool isOpen() const { return m_open; }
    const QString &currentHex() const { return m_currentHex; }

    // Starts a session with text, which need not be a colour (the panel then
    // keeps the colour it has).
    void open(const QString &initialHex);
    // Ends this observer's session, if it has one, as a closing panel would,
    // and closes the panel.
    void end();

private:
    friend class ColorPanel;

    void colorChanged(const QColor &color);
    // The session is over: isOpen becomes false and onClose runs.
    void sessionEnded();

    ColorPanel *m_panel = nullptr; // not owned; kept alive by this observer
    bool m_open = false;
    QString m_currentHex;
};

} // namespace velorin::pickers
