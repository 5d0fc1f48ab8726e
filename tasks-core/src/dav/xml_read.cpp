// The XML reader behind parse_xml_tree and parse_multistatus: one pass over the text, keeping what
// its keeper asks for.
//
// It reads elements, attributes, character data, CDATA sections, references, comments, processing
// instructions and a document type declaration (skipped, never expanded). Only the five predefined
// entities and character references are replaced; any other reference stays as written.

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dav/xml_reader.hpp"
#include "text/text.hpp"

namespace tasks_core {

NamespaceUri::NamespaceUri(std::string uri)
    : uri_(uri.empty() ? nullptr : std::make_shared<const std::string>(std::move(uri))) {}

Element::~Element() {
  if (children.empty()) return;
  // Tear the subtree down level by level instead of recursing once per level of nesting.
  std::vector<Element> pending = std::move(children);
  while (!pending.empty()) {
    Element last = std::move(pending.back());
    pending.pop_back();
    for (auto& child : last.children) pending.push_back(std::move(child));
    last.children.clear();
  }
}

namespace xml_detail {

KeptBytes::KeptBytes(std::size_t body_size) : allowance_(body_size * kXmlKeptBytesPerByte + kXmlKeptBytesFloor) {}

bool KeptBytes::add(std::size_t bytes) {
  if (over_ || bytes > allowance_ - kept_) {
    over_ = true;
    return false;
  }
  kept_ += bytes;
  return true;
}

std::size_t element_cost(const Element& element) {
  // The element and its slot in its parent's list: a growing list holds up to twice what it has,
  // and the allocator keeps the blocks a list outgrew for a while.
  std::size_t cost = 3 * sizeof(Element) + text_cost(element.name) + text_cost(element.text);
  for (const auto& [name, value] : element.attributes) {
    cost += 2 * sizeof(std::pair<std::string, std::string>) + text_cost(name) + text_cost(value);
  }
  return cost;
}

std::size_t subtree_cost(const Element& element) {
  std::size_t cost = 0;
  std::vector<const Element*> pending{&element};
  while (!pending.empty()) {
    const Element* e = pending.back();
    pending.pop_back();
    cost += element_cost(*e);
    for (const Element& child : e->children) pending.push_back(&child);
  }
  return cost;
}

std::size_t compact(Element& element) {
  std::size_t cost = 0;
  std::vector<Element*> pending{&element};
  while (!pending.empty()) {
    Element* e = pending.back();
    pending.pop_back();
    e->name.shrink_to_fit();
    e->text.shrink_to_fit();
    e->attributes.shrink_to_fit();
    e->children.shrink_to_fit();
    cost += held_text_cost(e->name) + held_text_cost(e->text);
    cost += block_cost(e->attributes.capacity() * sizeof(std::pair<std::string, std::string>));
    for (auto& [name, value] : e->attributes) {
      name.shrink_to_fit();
      value.shrink_to_fit();
      cost += held_text_cost(name) + held_text_cost(value);
    }
    cost += block_cost(e->children.capacity() * sizeof(Element));
    for (Element& child : e->children) pending.push_back(&child);
  }
  return cost;
}

CoreError too_much_to_keep(const KeptBytes& kept, std::size_t body_size) {
  return CoreError::unexpected(std::string(kXmlTooMuchToKeepMessage) + " (more than " +
                               std::to_string(kept.allowance()) + " bytes in memory for a body of " +
                               std::to_string(body_size) + " bytes)");
}

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends the replacement of the reference named `name` (the text between "&" and ";"); false when
// it is neither a predefined entity nor a character reference denoting a scalar value other than 0.
bool append_reference(std::string& out, std::string_view name) {
  if (!name.empty() && name[0] == '#') {
    std::string_view digits = name.substr(1);
    int radix = 10;
    if (!digits.empty() && digits[0] == 'x') {
      digits.remove_prefix(1);
      radix = 16;
    }
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (radix == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (radix == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(d);
      if (value > 0x10FFFF) return false;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    append_utf8(out, value);
    return true;
  }
  if (name == "lt")
    out += '<';
  else if (name == "gt")
    out += '>';
  else if (name == "amp")
    out += '&';
  else if (name == "quot")
    out += '"';
  else if (name == "apos")
    out += '\'';
  else
    return false;
  return true;
}

// Appends character data with XML line-end handling: CR LF and a lone CR each become LF.
void append_text(std::string& out, std::string_view text) {
  while (true) {
    const void* cr = std::memchr(text.data(), '\r', text.size());
    if (cr == nullptr) {
      out.append(text);
      return;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
    out.append(text.substr(0, at));
    out += '\n';
    text.remove_prefix(at + 1);
    if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  }
}

struct Binding {
  std::string_view prefix;  // empty for the default namespace
  NamespaceUri uri;
};

struct OpenElement {
  std::string_view qname;
  std::size_t bindings_before;
  bool kept;       // on the stack of kept elements
  bool keep_text;  // its character data is kept
};

struct RawAttribute {
  std::string_view qname;
  std::string_view value;
  bool malformed;
};

class Reader {
 public:
  Reader(std::string_view text, Keeper& keeper) : s_(text), keeper_(keeper), kept_(text.size()) {}
  Result<Element> run();

 private:
  CoreError fail(const std::string& what) const {
    return CoreError::unexpected(what + " at byte " + std::to_string(pos_));
  }
  bool starts_with(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }
  std::optional<CoreError> skip_until(std::string_view terminator, const char* what);
  std::optional<CoreError> skip_doctype();
  std::optional<CoreError> read_tag();
  std::optional<CoreError> read_end_tag();
  std::optional<CoreError> close_kept();
  void read_reference(std::string* out);
  std::optional<std::string> attribute_value(std::string_view raw) const;
  const NamespaceUri* lookup(std::string_view prefix) const;
  NamespaceUri shared_namespace(std::string&& uri);
  std::string* text_target() { return !open_.empty() && open_.back().keep_text ? &stack_.back().text : nullptr; }

  std::string_view s_;
  Keeper& keeper_;
  KeptBytes kept_;
  std::size_t pos_ = 0;
  std::size_t elements_ = 0;
  bool have_document_ = false;
  std::vector<Element> stack_;     // kept open elements; stack_[0] is the synthetic root
  std::vector<OpenElement> open_;  // every open element
  std::vector<Binding> bindings_;
  std::vector<RawAttribute> raw_;  // reused for every tag
  // Every namespace declared so far, once: elements and bindings share these texts.
  std::unordered_map<std::string_view, NamespaceUri> namespaces_;
};

const NamespaceUri* Reader::lookup(std::string_view prefix) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == prefix) return &it->uri;
  }
  return nullptr;
}

NamespaceUri Reader::shared_namespace(std::string&& uri) {
  if (uri.empty()) return NamespaceUri();
  if (auto found = namespaces_.find(uri); found != namespaces_.end()) return found->second;
  NamespaceUri shared(std::move(uri));
  kept_.add(2 * text_cost(shared.str()) + 64);
  namespaces_.emplace(shared.view(), shared);
  return shared;
}

std::optional<CoreError> Reader::skip_until(std::string_view terminator, const char* what) {
  const std::size_t end = s_.find(terminator, pos_);
  if (end == std::string_view::npos) return fail(std::string("unterminated ") + what);
  pos_ = end + terminator.size();
  return std::nullopt;
}

// A document type declaration, internal subset included, is skipped whole; nothing in it is used.
std::optional<CoreError> Reader::skip_doctype() {
  const std::size_t start = pos_;
  pos_ += 9;  // "<!DOCTYPE"
  int brackets = 0;
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c == '"' || c == '\'') {
      const std::size_t close = s_.find(c, pos_ + 1);
      if (close == std::string_view::npos) break;
      pos_ = close + 1;
    } else if (starts_with("<!--")) {
      if (auto error = skip_until("-->", "comment")) return error;
    } else if (c == '[') {
      ++brackets;
      ++pos_;
    } else if (c == ']') {
      --brackets;
      ++pos_;
    } else if (c == '>' && brackets <= 0) {
      ++pos_;
      return std::nullopt;
    } else {
      ++pos_;
    }
  }
  pos_ = start;
  return fail("unterminated document type declaration");
}

// A reference in character data: replaced when known, else kept as written. A "&" that does not
// start a reference ending in ";" is kept as a plain character.
void Reader::read_reference(std::string* out) {
  std::size_t j = pos_ + 1;
  while (j < s_.size() && s_[j] != ';' && s_[j] != '<' && s_[j] != '&' && !is_space(s_[j])) ++j;
  if (j >= s_.size() || s_[j] != ';') {
    if (out) *out += '&';
    ++pos_;
    return;
  }
  const std::string_view name = s_.substr(pos_ + 1, j - pos_ - 1);
  if (out && !append_reference(*out, name)) out->append(s_.substr(pos_, j + 1 - pos_));
  pos_ = j + 1;
}

// The normalised value of an attribute, or none when it holds an unknown entity, a character
// reference that denotes no character, or a "&" that starts no reference.
std::optional<std::string> Reader::attribute_value(std::string_view raw) const {
  std::string value;
  value.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      value += ' ';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '\t' || c == '\n') {
      value += ' ';
    } else if (c == '&') {
      const std::size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return std::nullopt;
      if (!append_reference(value, raw.substr(i + 1, semi - i - 1))) return std::nullopt;
      i = semi;
    } else {
      value += c;
    }
  }
  return value;
}

// The kept element on top of the stack is complete: the keeper takes it, or it joins its parent.
std::optional<CoreError> Reader::close_kept() {
  const std::size_t depth = open_.size();
  Element done = std::move(stack_.back());
  stack_.pop_back();
  if (depth == 1) {
    keeper_.close(done, depth, kept_);
    stack_.back().children.push_back(std::move(done));
  } else if (keeper_.close(done, depth, kept_)) {
    stack_.back().children.push_back(std::move(done));
  } else {
    kept_.remove(element_cost(done));
  }
  if (kept_.over()) return too_much_to_keep(kept_, s_.size());
  return std::nullopt;
}

std::optional<CoreError> Reader::read_end_tag() {
  const std::size_t start = pos_;
  pos_ += 2;
  const std::size_t name_start = pos_;
  while (pos_ < s_.size() && s_[pos_] != '>' && !is_space(s_[pos_])) ++pos_;
  const std::string_view qname = s_.substr(name_start, pos_ - name_start);
  while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  if (pos_ >= s_.size() || s_[pos_] != '>') {
    pos_ = start;
    return fail("malformed end tag");
  }
  ++pos_;
  if (open_.empty()) return CoreError::unexpected("unbalanced XML");
  if (qname != open_.back().qname) {
    pos_ = start;
    return fail("mismatched end tag: expected </" + std::string(open_.back().qname) + ">, found </" +
                std::string(qname.substr(0, kXmlMaxNameBytes)) + ">");
  }
  bindings_.resize(open_.back().bindings_before);
  std::optional<CoreError> error;
  if (open_.back().kept) error = close_kept();
  open_.pop_back();
  return error;
}

std::optional<CoreError> Reader::read_tag() {
  const std::size_t start = pos_;
  ++pos_;  // "<"
  const std::size_t name_start = pos_;
  while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '/' && !is_space(s_[pos_])) ++pos_;
  const std::string_view qname = s_.substr(name_start, pos_ - name_start);
  if (qname.empty() || qname[0] == '<' || qname[0] == '=' || qname[0] == '"' || qname[0] == '\'' ||
      qname.find('<') != std::string_view::npos) {
    pos_ = start;
    return fail("malformed start tag");
  }
  if (qname.size() > kXmlMaxNameBytes) {
    pos_ = start;
    return fail("a tag name longer than " + std::to_string(kXmlMaxNameBytes) + " bytes");
  }

  // Attributes: a malformed one is remembered as such and later left out; reading goes on.
  raw_.clear();
  bool empty_element = false;
  while (true) {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    if (pos_ >= s_.size()) {
      pos_ = start;
      return fail("unterminated start tag");
    }
    if (s_[pos_] == '>') {
      ++pos_;
      break;
    }
    if (s_[pos_] == '/') {
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') {
        pos_ += 2;
        empty_element = true;
        break;
      }
      ++pos_;  // a stray "/" inside the tag
      continue;
    }
    if (raw_.size() >= kXmlMaxAttributes) {
      pos_ = start;
      return fail("a tag with more than " + std::to_string(kXmlMaxAttributes) + " attributes");
    }
    const std::size_t attr_start = pos_;
    while (pos_ < s_.size() && s_[pos_] != '=' && s_[pos_] != '>' && s_[pos_] != '/' && !is_space(s_[pos_])) ++pos_;
    const std::string_view name = s_.substr(attr_start, pos_ - attr_start);
    if (name.size() > kXmlMaxNameBytes) {
      pos_ = start;
      return fail("an attribute name longer than " + std::to_string(kXmlMaxNameBytes) + " bytes");
    }
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '=') {
      if (name.empty()) ++pos_;  // a character that starts nothing: step over it
      raw_.push_back({name, {}, true});
      continue;
    }
    ++pos_;  // "="
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
      const std::size_t close = s_.find(s_[pos_], pos_ + 1);
      if (close == std::string_view::npos) {
        pos_ = start;
        return fail("unterminated attribute value");
      }
      if (close - pos_ - 1 > kXmlMaxAttributeBytes) {
        pos_ = attr_start;
        return fail("an attribute value longer than " + std::to_string(kXmlMaxAttributeBytes) + " bytes");
      }
      raw_.push_back({name, s_.substr(pos_ + 1, close - pos_ - 1), name.empty()});
      pos_ = close + 1;
    } else {
      // An unquoted value: read over it and leave the attribute out.
      while (pos_ < s_.size() && s_[pos_] != '>' && !is_space(s_[pos_]) &&
             !(s_[pos_] == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>')) {
        ++pos_;
      }
      raw_.push_back({name, {}, true});
    }
  }

  if (open_.size() >= kXmlMaxDepth) {
    pos_ = start;
    return fail("elements nested more than " + std::to_string(kXmlMaxDepth) + " deep");
  }
  if (++elements_ > kXmlMaxElements) {
    pos_ = start;
    return fail("more than " + std::to_string(kXmlMaxElements) + " elements");
  }

  // Which attributes are read: repeats and those whose value does not read are left out.
  const std::size_t bindings_before = bindings_.size();
  std::unordered_set<std::string_view> seen;  // used only for tags with many attributes
  std::vector<std::pair<std::string, std::string>> attributes;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    const RawAttribute& a = raw_[i];
    if (a.malformed) continue;
    bool repeated = false;
    if (raw_.size() <= 16) {
      for (std::size_t k = 0; k < i && !repeated; ++k) repeated = !raw_[k].malformed && raw_[k].qname == a.qname;
    } else {
      repeated = !seen.insert(a.qname).second;
    }
    if (repeated) {
      raw_[i].malformed = true;
      continue;
    }
    std::optional<std::string> value = attribute_value(a.value);
    if (!value) {
      raw_[i].malformed = true;
      continue;
    }

    const std::size_t colon = a.qname.find(':');
    const std::string_view local = colon == std::string_view::npos ? a.qname : a.qname.substr(colon + 1);
    const bool is_default_decl = a.qname == "xmlns";
    const bool is_prefix_decl =
        colon != std::string_view::npos && a.qname.substr(0, colon) == "xmlns" && !local.empty();
    if (is_default_decl || is_prefix_decl) {
      const std::string_view prefix = is_default_decl ? std::string_view() : local;
      if (prefix == "xmlns") return fail("the prefix xmlns cannot be declared");
      if (prefix == "xml" && *value != kXmlNamespace)
        return fail("the prefix xml cannot be bound to another namespace");
      if (prefix != "xml" && (*value == kXmlNamespace || *value == kXmlnsNamespace)) {
        return fail("the namespace " + *value + " cannot be bound to a prefix other than its own");
      }
      if (bindings_.size() >= kXmlMaxNamespaceBindings) {
        return fail("more than " + std::to_string(kXmlMaxNamespaceBindings) + " namespace declarations in scope");
      }
      bindings_.push_back({prefix, shared_namespace(std::string(*value))});
    }
    attributes.emplace_back(std::string(local), std::move(*value));
  }
  if (kept_.over()) return too_much_to_keep(kept_, s_.size());

  Element element;
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) {
    element.name.assign(qname);
    if (const NamespaceUri* uri = lookup({})) element.namespace_uri = *uri;
  } else {
    const std::string_view prefix = qname.substr(0, colon);
    element.name.assign(qname.substr(colon + 1));
    if (const NamespaceUri* uri = prefix.empty() ? nullptr : lookup(prefix)) {
      element.namespace_uri = *uri;
    } else if (prefix == "xml") {
      static const NamespaceUri xml_namespace{std::string(kXmlNamespace)};
      element.namespace_uri = xml_namespace;
    }
  }

  // Only the first top-level element is the document; later ones are read over.
  const bool parent_kept = open_.empty() ? !have_document_ : open_.back().kept;
  Keep keep = Keep::Nothing;
  if (parent_kept) {
    const Element* parent = open_.empty() ? nullptr : &stack_.back();
    keep = keeper_.open(parent, element, open_.size() + 1);
  }
  if (open_.empty() && parent_kept) {
    // The document element is always kept, to be named; the keeper says only whether its text is.
    have_document_ = true;
    if (keep == Keep::Nothing) keep = Keep::Element;
  }

  const bool kept = keep != Keep::Nothing;
  if (kept) {
    element.attributes = std::move(attributes);
    if (!kept_.add(element_cost(element))) return too_much_to_keep(kept_, s_.size());
    stack_.push_back(std::move(element));
  }
  open_.push_back({qname, bindings_before, kept, keep == Keep::ElementAndText});
  if (empty_element) {
    bindings_.resize(bindings_before);
    std::optional<CoreError> error;
    if (kept) error = close_kept();
    open_.pop_back();
    return error;
  }
  return std::nullopt;
}

Result<Element> Reader::run() {
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  stack_.emplace_back();
  while (pos_ < s_.size()) {
    // Character data (text outside the document element is not kept).
    std::string* text = text_target();
    const std::size_t special = s_.find_first_of("<&", pos_);
    const std::size_t end = special == std::string_view::npos ? s_.size() : special;
    if (end > pos_) {
      if (text) {
        const std::size_t before = text->size();
        append_text(*text, s_.substr(pos_, end - pos_));
        if (!kept_.add(text->size() - before)) return too_much_to_keep(kept_, s_.size());
      }
      pos_ = end;
      continue;
    }
    if (s_[pos_] == '&') {
      const std::size_t before = text ? text->size() : 0;
      read_reference(text);
      if (text && !kept_.add(text->size() - before)) return too_much_to_keep(kept_, s_.size());
      continue;
    }
    std::optional<CoreError> error;
    if (starts_with("<![CDATA[")) {
      const std::size_t close = s_.find("]]>", pos_ + 9);
      if (close == std::string_view::npos) return fail("unterminated CDATA section");
      if (text) {
        text->append(s_.substr(pos_ + 9, close - pos_ - 9));
        if (!kept_.add(close - pos_ - 9)) return too_much_to_keep(kept_, s_.size());
      }
      pos_ = close + 3;
    } else if (starts_with("<!--")) {
      error = skip_until("-->", "comment");
    } else if (starts_with("<?")) {
      error = skip_until("?>", "processing instruction");
    } else if (starts_with("<!DOCTYPE")) {
      error = skip_doctype();
    } else if (starts_with("<!")) {
      error = fail("unexpected markup declaration");
    } else if (starts_with("</")) {
      error = read_end_tag();
    } else {
      error = read_tag();
    }
    if (error) return std::move(*error);
  }
  if (!open_.empty()) return CoreError::unexpected("unexpected end of XML document");
  Element& root = stack_.front();
  if (root.children.empty()) return CoreError::unexpected("empty XML document");
  Element document = std::move(root.children.front());
  return document;
}

}  // namespace

Result<Element> read_xml(std::string_view text, Keeper& keeper) {
  Reader reader(text, keeper);
  return reader.run();
}

}  // namespace xml_detail

}  // namespace tasks_core
