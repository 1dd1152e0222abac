// JSON read within limits on its size, its depth and the values held at
// once, whatever its shape: the elements of one list (the root object's
// "frames", say) are handed over one at a time as they are read and never
// held together, so a file of many frames costs what its reader keeps of
// each frame, and a file of a hostile shape is stopped where it passes a
// limit, before it costs anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/files/read_stream.h"

namespace tessaron {

struct JsonLimits {
    uint64_t MaxBytes = 0;
    int MaxDepth = 0;          // levels of lists and objects
    size_t MaxValuesHeld = 0;  // values outside the list handed over, or in one element of it
};

enum class JsonRefusal {
    None,
    TooLarge,
    NotJson,
    TooDeep,
    TooManyValues,
    ElementRefused,  // the reader of the list's elements stopped at one
};

// A JSON text in memory, or a stream read as it is parsed.
class JsonInput {
public:
    JsonInput(std::string_view text) : source_(text) {}
    JsonInput(const std::string& text) : source_(std::string_view(text)) {}
    JsonInput(const char* text) : source_(std::string_view(text)) {}
    JsonInput(SizedStream stream) : source_(stream) {}

    uint64_t Size() const;
    // Parses the text into `handler`; false when it stopped.
    bool Parse(nlohmann::json_sax<nlohmann::json>& handler) const;

private:
    std::variant<std::string_view, SizedStream> source_;
};

struct JsonRead {
    JsonRefusal Refusal = JsonRefusal::None;
    uint64_t Size = 0;  // of the text, in bytes
    // The document, with the list whose elements were handed over left
    // empty; null when refused.
    nlohmann::json Root;
};

// Takes one element of the list, the `index`th (from 0; a list given
// twice starts again from 0), and says whether to go on: an element found
// wrong ends the reading there, so a long list of them costs nothing.
using JsonElementReader = std::function<bool(const nlohmann::json& element, size_t index)>;

// Reads `input` within `limits`, handing each element of the list under
// the root object's `listKey` to `element`.
JsonRead ReadJson(const JsonInput& input, const JsonLimits& limits, const std::string& listKey,
                  const JsonElementReader& element);

// Why `read` was refused, for a file that is `what` ("a pack.json"): "its
// JSON nests deeper than the 16 levels a pack.json may have".  Empty when
// it was not refused, or when the element reader stopped it, whose own
// words say why.
std::string RefusalText(const JsonRead& read, const JsonLimits& limits, const std::string& what);

}  // namespace tessaron
