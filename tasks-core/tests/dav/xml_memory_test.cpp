// Peak memory of the XML readers on hostile bodies: at most four times the body plus 16 MiB,
// whatever the body's shape, whether it reads or fails.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

#include "dav/xml.hpp"
#include "peak_memory.hpp"

using namespace tasks_core;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Shape {
  const char* name;
  std::string head;
  std::function<void(std::string&, std::size_t)> unit;  // appends the i-th repeated piece
  std::string tail;
  bool multistatus;  // read with parse_multistatus, else parse_xml_tree
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const std::string kOneProperty =
    "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:href><d:propstat>"
    "<d:status>HTTP/1.1 200 OK</d:status><d:prop>";
const std::string kOnePropertyEnd = "</d:prop></d:propstat></d:response></d:multistatus>";

// The worst shapes found: many small kept elements, attributes, records, namespaces, and one text.
std::vector<Shape> hostile_shapes() {
  return {
      {"empty properties", kOneProperty, [](std::string& s, std::size_t) { s += "<a/>"; }, kOnePropertyEnd, true},
      {"long default namespace",
       "<multistatus xmlns=\"DAV:\"><response><href>/a</href><propstat><status>HTTP/1.1 200 OK</status><prop>"
       "<x xmlns=\"urn:" +
           repeat('n', 60000) + "\">",
       [](std::string& s, std::size_t) { s += "<a/>"; }, "</x></prop></propstat></response></multistatus>", true},
      {"long namespace on every element", kOneProperty,
       [](std::string& s, std::size_t) { s += "<a xmlns=\"urn:" + repeat('n', 200) + "\"/>"; }, kOnePropertyEnd, true},
      {"a new namespace on every element", kOneProperty,
       [](std::string& s, std::size_t i) { s += "<a xmlns=\"u" + std::to_string(i) + "\"/>"; }, kOnePropertyEnd, true},
      {"attributes", kOneProperty, [](std::string& s, std::size_t) { s += "<a b='' c='' d='' e='' f=''/>"; },
       kOnePropertyEnd, true},
      {"nested properties", kOneProperty,
       [](std::string& s, std::size_t) { s += "<a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a>"; },
       kOnePropertyEnd, true},
      {"bare responses", "<multistatus xmlns=\"DAV:\">",
       [](std::string& s, std::size_t) { s += "<response><href/></response>"; }, "</multistatus>", true},
      {"responses with a property", "<multistatus xmlns=\"DAV:\">",
       [](std::string& s, std::size_t) {
         s += "<response><href>x</href><propstat><status>HTTP/1.1 200</status><prop><a/></prop></propstat></response>";
       },
       "</multistatus>", true},
      {"propstats", "<multistatus xmlns=\"DAV:\"><response><href>x</href>",
       [](std::string& s, std::size_t) { s += "<propstat/>"; }, "</response></multistatus>", true},
      {"one long text", kOneProperty + "<c:calendar-data xmlns:c=\"urn:ietf:params:xml:ns:caldav\">",
       [](std::string& s, std::size_t) { s += "X-A:b&amp;\r\n"; }, "</c:calendar-data>" + kOnePropertyEnd, true},
      {"skipped elements", "<multistatus xmlns=\"DAV:\">", [](std::string& s, std::size_t) { s += "<a/>"; },
       "</multistatus>", true},
      {"tree of empty elements", "<a>", [](std::string& s, std::size_t) { s += "<b/>"; }, "</a>", false},
      {"tree with a long default namespace", "<a xmlns=\"urn:" + repeat('n', 60000) + "\">",
       [](std::string& s, std::size_t) { s += "<b/>"; }, "</a>", false},
  };
}

// A body of about `size` bytes of the shape.
std::string body_of(const Shape& shape, std::size_t size) {
  std::string body;
  body.reserve(size + shape.tail.size() + 1024);
  body += shape.head;
  for (std::size_t i = 0; body.size() < size - shape.tail.size(); ++i) shape.unit(body, i);
  body += shape.tail;
  return body;
}

struct Measured {
  std::size_t body_size = 0;
  std::optional<std::size_t> peak;
  std::string outcome;
};

// Builds the body and reads it in a child process; the peak counts the body itself.
Measured measure(const Shape& shape, std::size_t size) {
  Measured m;
  int fds[2];
  if (::pipe(fds) != 0) return m;
  m.peak = test::child_peak_memory([&] {
    const std::string body = body_of(shape, size);
    std::string outcome;
    if (shape.multistatus) {
      auto records = parse_multistatus(body);
      outcome = records.ok() ? std::to_string(records->size()) + " records" : records.error().text;
    } else {
      auto tree = parse_xml_tree(body);
      outcome = tree.ok() ? std::to_string(tree->children.size()) + " children" : tree.error().text;
    }
    outcome = std::to_string(body.size()) + " " + outcome.substr(0, 200);
    return ::write(fds[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
  });
  ::close(fds[1]);
  char buffer[512];
  const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  if (got > 0) {
    std::istringstream in(std::string(buffer, static_cast<std::size_t>(got)));
    in >> m.body_size;
    std::getline(in >> std::ws, m.outcome);
  }
  return m;
}

// The body sizes measured: 1 and 10 MiB, or the MiB counts in QUORVEL_XML_MEMORY_MIB ("1,10,100").
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> out;
  const char* listed = std::getenv("QUORVEL_XML_MEMORY_MIB");
  std::istringstream in(listed ? listed : "1,10");
  for (std::string mib; std::getline(in, mib, ',');) out.push_back(std::stoull(mib) * kMiB);
  return out;
}

// The name of a shape as a test's name: its words run together, each capitalised.
std::string test_name(const char* shape) {
  std::string out;
  bool upper = true;
  for (const char* c = shape; *c; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return out;
}

// One test per shape: each is a few reads in child processes, so that a busy machine slows a
// short test rather than one long one.
class XmlMemoryTest : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(XmlMemoryTest, PeakStaysWithinFourTimesTheBodyPlus16MiB) {
  const Shape& shape = GetParam();
  for (std::size_t size : sizes()) {
    const Measured m = measure(shape, size);
    ASSERT_TRUE(m.peak.has_value()) << shape.name;
    const std::size_t bound = 4 * m.body_size + 16 * kMiB;
    EXPECT_LE(*m.peak, bound) << shape.name << " at " << m.body_size << " bytes: " << m.outcome;
    std::cout << "  " << shape.name << ", " << m.body_size / kMiB << " MiB: peak " << *m.peak / kMiB << " MiB (bound "
              << bound / kMiB << " MiB): " << m.outcome << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, XmlMemoryTest, ::testing::ValuesIn(hostile_shapes()),
                         [](const auto& info) { return test_name(info.param.name); });
