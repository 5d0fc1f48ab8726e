// The one-pass XML reader under the tree, outline and multistatus readers (not for other callers):
// it reads the whole body, checking it, and asks a keeper which elements to keep while reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dav/xml.hpp"

namespace tasks_core::xml_detail {

// What to keep of an element whose start tag was read.
enum class Keep {
  Nothing,        // the element and everything inside are read over and dropped
  Element,        // the element with its attributes, and its children as the keeper decides
  ElementAndText  // as Element, with its character data as well
};

// The bytes kept so far against the body's allowance (kXmlKeptBytesPerByte, kXmlKeptBytesFloor).
class KeptBytes {
 public:
  explicit KeptBytes(std::size_t body_size);
  // False when keeping `bytes` more goes over the allowance; the reader then fails.
  bool add(std::size_t bytes);
  void remove(std::size_t bytes) { kept_ -= bytes < kept_ ? bytes : kept_; }
  bool over() const { return over_; }
  std::size_t allowance() const { return allowance_; }

 private:
  std::size_t kept_ = 0;
  std::size_t allowance_;
  bool over_ = false;
};

// What keeping a text costs beyond its own object.
inline std::size_t text_cost(const std::string& text) { return text.size() < 16 ? 0 : text.size() + 1; }
// What one kept element costs on its own (not its children): itself and its slot in its parent,
// its name, attributes and text.
std::size_t element_cost(const Element& element);
// element_cost of the element and of everything inside it.
std::size_t subtree_cost(const Element& element);

// What the allocator takes for a block of `bytes`: rounded up to 16 with its 8-byte header, and
// never less than 32.
inline std::size_t block_cost(std::size_t bytes) {
  if (bytes == 0) return 0;
  const std::size_t chunk = (bytes + 8 + 15) / 16 * 16;
  return chunk < 32 ? 32 : chunk;
}
// What a text holds beyond its own object, exactly.
inline std::size_t held_text_cost(const std::string& text) {
  return text.capacity() > 15 ? block_cost(text.capacity() + 1) : 0;
}
// Gives back the spare room of the element's texts and lists and of everything inside it, and
// says what it then holds beyond its own object, exactly. For an element that is kept to the end:
// element_cost counts the room a list may still grow into, which a finished element no longer has.
std::size_t compact(Element& element);

class Keeper {
 public:
  virtual ~Keeper() = default;
  // A start tag was read; `depth` is 1 for the document element, whose `parent` is null. The
  // element has its namespace and name but no attributes yet.
  virtual Keep open(const Element* parent, const Element& element, std::size_t depth) = 0;
  // A kept element is complete. True appends it to its parent's children; false drops it, and then
  // the keeper has taken what it wants from it and told `kept` of what it keeps or let go (the
  // reader then gives back the dropped element's own cost).
  virtual bool close(Element& element, std::size_t depth, KeptBytes& kept) = 0;
};

// Reads the body with the keeper; the document element as kept. The document element is always
// kept (Keep::Nothing counts as Keep::Element for it), so that it can be named.
Result<Element> read_xml(std::string_view text, Keeper& keeper);

// The reader's text for a body that would make it keep too much.
CoreError too_much_to_keep(const KeptBytes& kept, std::size_t body_size);

}  // namespace tasks_core::xml_detail
