#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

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

    // Made when the panel is first opened; null before, and while someone
    // else has deleted it (closing every top-level window does): the next
    // opening makes a new one.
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

} // namespace velorin::pickers
