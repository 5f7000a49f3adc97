#pragma once

#include "model/CSSRuleset.h"

#include <QWidget>

#include <memory>

namespace velorin::properties {

class ElidedLabel;

// The panel's line for the shown ruleset's media condition: "media", ":" and
// the condition in its display form (or "none"). It follows the ruleset's
// changes, tints under the pointer and reports a click anywhere on it, or
// Return, Space or F2 while it has the keyboard.
// Assistive technology reads it as "Media query: " and the condition shown.
class MediaQueryRow : public QWidget
{
    Q_OBJECT

public:
    explicit MediaQueryRow(QWidget *parent = nullptr);

    // ruleset: watched while shown; null shows "none".
    void setRuleset(const model::CSSRulesetPtr &ruleset);
    // The text shown after the colon.
    QString shownQuery() const;
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void editRequested();

protected:
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void applyLook();

    std::weak_ptr<model::CSSRuleset> m_ruleset;
    QMetaObject::Connection m_rulesetConnection;
    bool m_hovered = false;
    QWidget *m_glyph = nullptr; // owned (child), as are the rest
    ElidedLabel *m_label = nullptr;
    ElidedLabel *m_colon = nullptr;
    ElidedLabel *m_query = nullptr;
};

} // namespace velorin::properties
