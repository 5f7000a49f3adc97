#pragma once

namespace velorin::canvas {

// What a commit of typed text came to.
enum class EditResult {
    Accepted, // applied, or nothing to do: the field or sheet closes
    Refused,  // the text would change the stylesheet's structure (see
              // model::changesStructureWhenWritten()): nothing changes and the field or
              // sheet stays open for correction
};

} // namespace velorin::canvas
