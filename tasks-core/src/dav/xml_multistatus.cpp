// parse_multistatus: the records are built while the body is read, so that only what they hold is
// ever kept (the responses' hrefs and statuses and the properties of successful propstats).
#include <utility>

#include "dav/xml.hpp"
#include "dav/xml_reader.hpp"
#include "text/text.hpp"

namespace tasks_core {

namespace {

using xml_detail::Keep;
using xml_detail::KeptBytes;

// Depths in a multistatus body: the document element is 1.
constexpr std::size_t kResponseDepth = 2;  // D:response
constexpr std::size_t kResponsePart = 3;   // D:href, D:status, D:propstat
constexpr std::size_t kPropstatPart = 4;   // D:status, D:prop of a propstat
constexpr std::size_t kPropertyDepth = 5;  // a property inside D:prop

bool is_dav(const Element& element, std::string_view name) { return element.is(kDavNamespace, name); }

void let_go(std::vector<Element>& elements, KeptBytes& kept) {
  for (const Element& element : elements) kept.remove(xml_detail::subtree_cost(element));
  elements.clear();
}

class MultistatusKeeper final : public xml_detail::Keeper {
 public:
  Keep open(const Element* parent, const Element& element, std::size_t depth) override {
    if (depth == 1) {
      is_multistatus_ = is_dav(element, "multistatus");
      return Keep::Element;
    }
    if (!is_multistatus_) return Keep::Nothing;
    if (depth == kResponseDepth) {
      if (!is_dav(element, "response")) return Keep::Nothing;
      record_ = MultistatusResponse();
      have_href_ = have_status_ = false;
      return Keep::Element;
    }
    if (depth == kResponsePart) {
      if (is_dav(element, "href") && !have_href_) {
        have_href_ = true;
        return Keep::ElementAndText;
      }
      if (is_dav(element, "status") && !have_status_) {
        have_status_ = true;
        return Keep::ElementAndText;
      }
      if (is_dav(element, "propstat")) {
        propstat_status_.reset();
        have_propstat_status_ = have_prop_ = false;
        return Keep::Element;
      }
      return Keep::Nothing;
    }
    if (depth == kPropstatPart) {
      if (!is_dav(*parent, "propstat")) return Keep::Nothing;  // inside a D:href or D:status
      if (is_dav(element, "status") && !have_propstat_status_) {
        have_propstat_status_ = true;
        return Keep::ElementAndText;
      }
      if (is_dav(element, "prop") && !have_prop_) {
        have_prop_ = true;
        return Keep::Element;
      }
      return Keep::Nothing;
    }
    // Properties and everything inside them are kept whole; the inside of a status is not.
    if (depth == kPropertyDepth && !is_dav(*parent, "prop")) return Keep::Nothing;
    return Keep::ElementAndText;
  }

  bool close(Element& element, std::size_t depth, KeptBytes& kept) override {
    if (depth == 1 || depth >= kPropertyDepth) return true;
    if (depth == kPropstatPart) {
      if (is_dav(element, "status")) {
        propstat_status_ = status_code(trim(element.text));
      } else {
        properties_ = std::move(element.children);  // still counted as kept
      }
      return false;
    }
    if (depth == kResponsePart) {
      if (is_dav(element, "href")) {
        record_.href = std::string(trim(element.text));
        kept.add(xml_detail::text_cost(record_.href));
      } else if (is_dav(element, "status")) {
        record_.status = status_code(trim(element.text));
      } else {
        record_.propstat_statuses.push_back(propstat_status_);
        kept.add(2 * sizeof(std::optional<std::uint16_t>));
        if (propstat_status_ && *propstat_status_ >= 200 && *propstat_status_ <= 299) {
          if (record_.props.empty()) {
            record_.props = std::move(properties_);  // the usual single propstat: no second list
          } else {
            for (Element& property : properties_) record_.props.push_back(std::move(property));
          }
          properties_.clear();
        } else {
          let_go(properties_, kept);
        }
      }
      return false;
    }
    // The end of a D:response: its record, when it named its resource.
    if (have_href_) {
      recount(kept);
      records_.push_back(std::move(record_));
    } else {
      let_go(record_.props, kept);
      kept.remove(xml_detail::text_cost(record_.href));
    }
    record_ = MultistatusResponse();
    return false;
  }

  bool is_multistatus() const { return is_multistatus_; }

  std::vector<MultistatusResponse> take_records() { return std::move(records_); }

 private:
  // The record read is complete: what was counted for it while it was read (with room for its
  // lists to grow) is given back, its lists and texts are trimmed to what they hold, and that is
  // counted exactly, with its slot in the growing list of records.
  void recount(KeptBytes& kept) {
    for (const Element& property : record_.props) kept.remove(xml_detail::subtree_cost(property));
    kept.remove(xml_detail::text_cost(record_.href));
    kept.remove(2 * sizeof(std::optional<std::uint16_t>) * record_.propstat_statuses.size());
    record_.href.shrink_to_fit();
    record_.props.shrink_to_fit();
    record_.propstat_statuses.shrink_to_fit();
    std::size_t cost =
        2 * sizeof(MultistatusResponse) + xml_detail::held_text_cost(record_.href) +
        xml_detail::block_cost(record_.props.capacity() * sizeof(Element)) +
        xml_detail::block_cost(record_.propstat_statuses.capacity() * sizeof(std::optional<std::uint16_t>));
    for (Element& property : record_.props) cost += xml_detail::compact(property);
    kept.add(cost);
  }

  bool is_multistatus_ = false;
  std::vector<MultistatusResponse> records_;
  MultistatusResponse record_;  // the D:response being read
  bool have_href_ = false;
  bool have_status_ = false;
  std::optional<std::uint16_t> propstat_status_;  // of the D:propstat being read
  bool have_propstat_status_ = false;
  bool have_prop_ = false;
  std::vector<Element> properties_;  // its first D:prop's children
};

}  // namespace

Result<std::vector<MultistatusResponse>> parse_multistatus(std::string_view text) {
  MultistatusKeeper keeper;
  auto document = xml_detail::read_xml(text, keeper);
  if (!document) return std::move(document).error();
  if (!keeper.is_multistatus()) return CoreError::unexpected("expected multistatus, got <" + document->name + ">");
  return keeper.take_records();
}

}  // namespace tasks_core
