/*
 * Keeps one card model and two pages over it in a stacked layout, the card column and the
 * empty-file screen. Each update of the model picks the page anew from isFileEmpty(), so no
 * separate flag can fall out of step with the file.
 */
#include "NodeCanvasView.h"

#include "CardColumnView.h"
#include "CardListModel.h"
#include "EmptyFileView.h"
#include "ImageCache.h"

#include "model/AppPreferences.h"

#include <QStackedLayout>

namespace velorin::canvas {

NodeCanvasView::NodeCanvasView(CanvasController *controller, QWidget *parent, ImageCache *images,
                               model::AppPreferences *preferences)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"nodeCanvas"_qs);
    m_model = new CardListModel(controller, this);
    m_stack = new QStackedLayout(this);
    m_column = new CardColumnView(controller, m_model, images ? images : &ImageCache::shared(),
                                  preferences ? preferences : &model::AppPreferences::shared(), this);
    m_stack->addWidget(m_column);
    m_empty = new EmptyFileView(controller, this);
    m_stack->addWidget(m_empty);
    connect(m_model, &CardListModel::updated, this, &NodeCanvasView::modelUpdated);
    // The signal reports later updates only, so the first page is picked here.
    modelUpdated();
}

bool NodeCanvasView::showsEmptyFile() const
{
    return m_stack->currentWidget() == m_empty;
}

void NodeCanvasView::modelUpdated()
{
    if (m_model->isFileEmpty()) {
        // Refreshed before it is raised, so that it does not appear with old content.
        m_empty->refresh();
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_column);
    }
}

} // namespace velorin::canvas
