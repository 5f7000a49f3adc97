#pragma once

#include <QWidget>

class QStackedLayout;

namespace velorin::model {
class AppPreferences;
}

namespace velorin::canvas {

class CanvasController;
class CardColumnView;
class CardListModel;
class EmptyFileView;
class ImageCache;

// The content of the Rulesets tab: the card column of the controller's file,
// or the empty-file screen while the file has nothing to show as a card.
class NodeCanvasView : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned, must outlive the view. images and preferences
    // default to the application's.
    explicit NodeCanvasView(CanvasController *controller, QWidget *parent = nullptr, ImageCache *images = nullptr,
                            model::AppPreferences *preferences = nullptr);

    CardListModel *cardModel() const { return m_model; }
    CardColumnView *cardColumn() const { return m_column; }
    EmptyFileView *emptyFileView() const { return m_empty; }
    bool showsEmptyFile() const;

private:
    void modelUpdated();

    CanvasController *m_controller;   // not owned
    CardListModel *m_model = nullptr; // owned (child), as are the views
    QStackedLayout *m_stack = nullptr;
    CardColumnView *m_column = nullptr;
    EmptyFileView *m_empty = nullptr;
};

} // namespace velorin::canvas
