/*
 * Maps a hold's kind to the CSSFile calls that begin and end it, out of line so that the FileHold
 * template needs only CSSFile's forward declaration.
 */
#include "FileHold.h"

#include "CSSFile.h"

namespace velorin::model {

void takeHold(CSSFile &file, HoldKind kind)
{
    switch (kind) {
    case HoldKind::AutoSave:
        file.holdAutoSave();
        return;
    case HoldKind::Input:
        file.holdInput();
        return;
    }
}

void giveHold(CSSFile &file, HoldKind kind)
{
    switch (kind) {
    case HoldKind::AutoSave:
        file.releaseAutoSave();
        return;
    case HoldKind::Input:
        file.releaseInput();
        return;
    }
}

} // namespace velorin::model
