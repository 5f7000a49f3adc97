#pragma once

#include "model/CSSNesting.h"
#include "model/SelectorWhitespace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The nesting rules of selectors as they were first written, kept for the
// fuzzer to check the model's faster versions against; each does what the
// function of the same name in CSSNesting does.
namespace velorin::fuzz::reference {

QString normalizeWhitespace(QStringView text, model::CSSNesting::Comments comments,
                            model::CSSNesting::StrayBraces strayBraces, QStringList *droppedComments = nullptr);
QList<QStringView> splitList(QStringView list);
QString desugar(QStringView nestedSelector, QStringView parent);
QString nestedForm(QStringView childSelector, QStringView parent);
std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent);

} // namespace velorin::fuzz::reference
