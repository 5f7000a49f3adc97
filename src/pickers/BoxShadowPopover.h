#pragma once

#include "BoxShadowParser.h"

#include "ShadowSpec.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velorin::pickers {

class ShadowPreview;
class ShadowRow;

// The box-shadow editor for "box-shadow", "-webkit-box-shadow" and
// "text-shadow": the property name with an add button, a live preview, and
// either a menu of presets (no layers) or one row per layer.
//
// It reads the value once, when made, and reports the whole value through
// onChange after every completed change: adding, choosing a preset,
// removing, and each commit of a row. Selecting a row reports nothing, nor
// does opening and closing without a change. It never closes itself and
// never touches the stylesheet.
//
// A value it cannot write back as it was (see ShadowReading::isExact) opens
// without layers, with a short note and the add button disabled, and is
// never reported: the user edits it as text.
class BoxShadowPopover : public QWidget
{
    Q_OBJECT

public:
    BoxShadowPopover(const QString &propertyName, const QString &initialValue,
                     std::function<void(const QString &)> onChange, QWidget *parent = nullptr);

    const QList<ShadowSpec> &shadows() const { return m_shadows; }
    // Null when there are no layers.
    QUuid selectedId() const { return m_selectedId; }
    bool isReadOnly() const { return m_readOnly; }

    QToolButton *addButton() const { return m_addButton; }
    // The "Add Shadow" menu button of the empty state; null otherwise.
    QToolButton *presetMenuButton() const { return m_presetButton; }
    QList<ShadowRow *> rows() const { return m_rows; }
    ShadowPreview *preview() const { return m_preview; }

    bool supportsSpread() const { return m_supportsSpread; }
    bool supportsInset() const { return m_supportsInset; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addShadow();
    void applyPreset(const QList<ShadowSpec> &preset);
    void remove(const QUuid &id);
    void select(const QUuid &id);
    void commitRow(const ShadowSpec &shadow);
    void commit();
    void rebuildBody();

    QString m_propertyName;
    std::function<void(const QString &)> m_onChange;
    bool m_supportsSpread;
    bool m_supportsInset;
    bool m_readOnly = false;
    std::optional<ShadowReading::Obstacle> m_obstacle; // why it is read-only
    QList<ShadowSpec> m_shadows;
    QUuid m_selectedId;

    QToolButton *m_addButton = nullptr;    // owned (child)
    ShadowPreview *m_preview = nullptr;    // owned (child)
    QWidget *m_body = nullptr;             // owned (child); rebuilt when layers come or go
    QVBoxLayout *m_layout = nullptr;       // owned by this
    QToolButton *m_presetButton = nullptr; // in m_body
    QList<ShadowRow *> m_rows;             // in m_body, in layer order
};

} // namespace velorin::pickers
