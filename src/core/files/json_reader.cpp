/*
 * Parses JSON through nlohmann's SAX interface within limits on bytes, depth and values held.
 * ReadJson checks the size first, then JsonInput feeds the text, with whitespace runs cut by
 * SpaceRunsCut, into a BoundedBuilder. The builder assembles the tree through a stack of pointers
 * to the open containers. While the root object's listKey array is open, it passes each finished
 * element to the reader and then erases it. Any refusal stops the parse, and ReadJson records it
 * as a JsonRefusal for RefusalText to word.
 */
#include "core/files/json_reader.h"

#include <iterator>
#include <vector>

namespace tessaron {
namespace {

using Json = nlohmann::json;

// Builds the document as nlohmann's own parser does, with a stack of the
// lists and objects open, but counts what it holds, refuses depth beyond
// the limit and hands the list's elements over instead of keeping them.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
public:
    BoundedBuilder(const JsonLimits& limits, const std::string& listKey, const JsonElementReader& element)
        : limits_(limits), listKey_(listKey), element_(element) {}

    JsonRefusal Refusal() const { return refusal_; }
    Json& Root() { return root_; }

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(value); }
    bool number_unsigned(number_unsigned_t value) override { return Value(value); }
    bool number_float(number_float_t value, const string_t&) override { return Value(value); }
    bool string(string_t& value) override { return Value(std::move(value)); }
    bool binary(binary_t& value) override { return Value(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return Refuse(JsonRefusal::NotJson);
    }

private:
    bool Refuse(JsonRefusal refusal) {
        refusal_ = refusal;
        return false;
    }

    // True only directly inside the handed-over list, where open_ holds just the root object and
    // the list. Any value or container that starts there is a new element.
    bool InList() const { return list_ && open_.size() == 2 && open_.back() == list_; }

    // Counts one more value; an element of the list starts with it.
    bool Count() {
        if (held_ == limits_.MaxValuesHeld) return Refuse(JsonRefusal::TooManyValues);
        // At an element's start the count is remembered so that HandOver can drop back to it. For
        // example, with 5 values held outside, an element of 3 raises held_ to 8, and HandOver
        // resets it to 5.
        if (InList()) heldBeforeElement_ = held_;
        ++held_;
        return true;
    }

    // Puts `value` where the text has it; only the innermost open list or
    // object grows, so the places of the open ones stay put.
    Json* Place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // In an object the value goes under the last key read, so a repeated key overwrites its
        // earlier value.
        return &(parent[key_] = std::move(value));
    }

    bool Value(Json&& value) {
        if (!Count()) return false;
        Place(std::move(value));
        // A scalar placed directly in the list is a whole element, so it is handed over at once.
        return !InList() || HandOver();
    }

    bool Open(Json&& container) {
        // Depth is checked before counting, so with MaxDepth 16 the seventeenth nested container
        // is refused as TooDeep.
        if (open_.size() >= size_t(limits_.MaxDepth)) return Refuse(JsonRefusal::TooDeep);
        if (!Count()) return false;
        // Only an array opened directly in the root object under listKey becomes the list. The
        // same key deeper down, or a root that is an array, is kept whole. A second list under
        // that key resets index_ to 0.
        const bool isList = open_.size() == 1 && open_[0]->is_object() && container.is_array() && key_ == listKey_;
        open_.push_back(Place(std::move(container)));
        if (isList) {
            list_ = open_.back();
            index_ = 0;
        }
        return true;
    }

    bool Close() {
        const Json* closed = open_.back();
        open_.pop_back();
        // Closing the list itself ends the handing over. Closing a container that sat directly in
        // the list completes that element, which is then handed over.
        if (closed == list_) list_ = nullptr;
        else if (InList()) return HandOver();
        return true;
    }

    bool HandOver() {
        if (!element_(list_->back(), index_++)) return Refuse(JsonRefusal::ElementRefused);
        // The element is erased as soon as the reader has seen it, so the list in Root ends empty
        // and at most one element is held at a time.
        list_->erase(list_->size() - 1);
        held_ = heldBeforeElement_;
        return true;
    }

    const JsonLimits& limits_;
    const std::string& listKey_;
    const JsonElementReader& element_;
    JsonRefusal refusal_ = JsonRefusal::None;
    Json root_;
    std::vector<Json*> open_;
    std::string key_;
    Json* list_ = nullptr;  // the list being handed over, while it is open
    size_t index_ = 0;
    size_t held_ = 0, heldBeforeElement_ = 0;
};

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text with each run of whitespace outside strings cut to one space:
// nlohmann's lexer keeps every character since the last string or number
// it read, so a long run of spaces would cost its length.
template <class Iterator>
class SpaceRunsCut {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    SpaceRunsCut(Iterator at, Iterator end) : at_(at), end_(end) {}

    char operator*() const { return *at_; }
    // Advances one character and, outside strings, skips any whitespace that follows, so a run of
    // four spaces yields one. Quotes and backslash escapes are tracked so that whitespace inside
    // strings is kept.
    SpaceRunsCut& operator++() {
        const char c = *at_;
        ++at_;
        if (inString_) {
            if (escaped_) escaped_ = false;
            else if (c == '\\') escaped_ = true;
            else if (c == '"') inString_ = false;
        } else if (c == '"') {
            inString_ = true;
        } else if (IsJsonSpace(c)) {
            while (at_ != end_ && IsJsonSpace(*at_)) ++at_;
        }
        return *this;
    }
    // Only positions are compared, so the end iterator built from (end, end) matches once the
    // input is used up.
    bool operator==(const SpaceRunsCut& other) const { return at_ == other.at_; }
    bool operator!=(const SpaceRunsCut& other) const { return !(*this == other); }

private:
    Iterator at_, end_;
    bool inString_ = false, escaped_ = false;
};

template <class Iterator>
bool ParseCut(Iterator begin, Iterator end, nlohmann::json_sax<Json>& handler) {
    return Json::sax_parse(SpaceRunsCut<Iterator>(begin, end), SpaceRunsCut<Iterator>(end, end), &handler);
}

}  // namespace

uint64_t JsonInput::Size() const {
    if (const auto* text = std::get_if<std::string_view>(&source_)) return text->size();
    return std::get<SizedStream>(source_).Size;
}

bool JsonInput::Parse(nlohmann::json_sax<Json>& handler) const {
    if (const auto* text = std::get_if<std::string_view>(&source_)) return ParseCut(text->begin(), text->end(), handler);
    std::istream& stream = std::get<SizedStream>(source_).Stream;
    return ParseCut(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>(), handler);
}

JsonRead ReadJson(const JsonInput& input, const JsonLimits& limits, const std::string& listKey,
                  const JsonElementReader& element) {
    JsonRead read;
    read.Size = input.Size();
    // The size is judged before any byte is parsed. For a stream it is the Size the caller
    // declared.
    if (read.Size > limits.MaxBytes) {
        read.Refusal = JsonRefusal::TooLarge;
        return read;
    }
    BoundedBuilder builder(limits, listKey, element);
    if (input.Parse(builder)) {
        read.Root = std::move(builder.Root());
    } else {
        // A parse that stopped with no refusal recorded is reported as NotJson.
        read.Refusal = builder.Refusal() == JsonRefusal::None ? JsonRefusal::NotJson : builder.Refusal();
    }
    return read;
}

std::string RefusalText(const JsonRead& read, const JsonLimits& limits, const std::string& what) {
    switch (read.Refusal) {
        case JsonRefusal::None:
        case JsonRefusal::ElementRefused: return {};
        case JsonRefusal::TooLarge:
            return "it is " + std::to_string(read.Size) + " bytes long, more than the " +
                   std::to_string(limits.MaxBytes) + " " + what + " may take";
        case JsonRefusal::NotJson: return "not valid JSON";
        case JsonRefusal::TooDeep:
            return "its JSON nests deeper than the " + std::to_string(limits.MaxDepth) + " levels " + what +
                   " may have";
        case JsonRefusal::TooManyValues:
            return "its JSON holds more than the " + std::to_string(limits.MaxValuesHeld) + " values " + what +
                   " may have beside its \"frames\" or in one frame";
    }
    return {};
}

}  // namespace tessaron
