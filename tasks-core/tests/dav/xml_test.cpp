/*
 * Exercises the XML reader parse_xml_tree, the multistatus reader parse_multistatus, and the
 * lookup helpers child_element, child_text, child_texts and status_code. Most tests parse a
 * literal body and compare the resulting Element fields (namespace_uri, name, text, attributes,
 * children), or a one-line summary of MultistatusResponse records. Failures are checked by their
 * error text and by CoreError::Kind::Unexpected. Later tests build large or hostile bodies in
 * memory to reach the reader's limit constants and to show that entities are never expanded and
 * deep trees are destroyed without recursion. The last tests read captured server answers from
 * QUORVEL_TEST_DATA and synthesise answers listing tens of thousands of members.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dav/xml.hpp"

using namespace tasks_core;

namespace {

// The CalDAV namespace URI, passed to is() and to the child lookups, which match on namespace URI
// and local name.
constexpr const char* kCal = "urn:ietf:params:xml:ns:caldav";

// Returns the parsed tree, or records a failure showing the body and its error and returns a
// default Element.
Element must_parse(std::string_view body) {
  auto tree = parse_xml_tree(body);
  EXPECT_TRUE(tree.ok()) << body << ": " << (tree.ok() ? "" : tree.error().text);
  return tree.ok() ? std::move(tree).value() : Element();
}

// Returns the sentinel "(parsed)" when the body reads, so a test can compare against it to require
// success. Otherwise it also requires every reader failure to be of Kind::Unexpected.
std::string error_of(std::string_view body) {
  auto tree = parse_xml_tree(body);
  if (tree.ok()) return "(parsed)";
  EXPECT_EQ(tree.error().kind, CoreError::Kind::Unexpected);
  return tree.error().text;
}

// A one-line summary of the records, to compare whole answers.
std::string summary(const std::vector<MultistatusResponse>& records) {
  // Each record is written as href, then its own status in brackets or "-" when it has none, then
  // each property as {namespace}name=text, and ends with ";". For example: /cal/a.ics [-]
  // {DAV:}getetag="1";
  std::string out;
  for (const auto& r : records) {
    out += r.href + " [" + (r.status ? std::to_string(*r.status) : "-") + "]";
    for (const auto& p : r.props) out += " {" + p.namespace_uri.str() + "}" + p.name + "=" + p.text;
    out += ";";
  }
  return out;
}

}  // namespace

// The three bodies differ only in their prefixes (d, D, or a default namespace) and in where the
// CalDAV namespace is declared. All must give the same summary, so properties are matched by
// namespace URI plus local name. The first body also shows that spaces around the href are
// trimmed, that a status placed after prop still counts, and that an XML declaration before the
// root is skipped.
TEST(XmlTest, PrefixesDoNotMatterOnlyNamespaces) {
  const std::string with_d =
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response>"
      "<d:href> /cal/a.ics </d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
      "<c:calendar-data>BEGIN</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
      "</d:response></d:multistatus>";
  const std::string with_upper =
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/cal/a.ics</D:href><D:propstat><D:prop>"
      "<D:getetag>\"1\"</D:getetag><C:calendar-data xmlns:C=\"urn:ietf:params:xml:ns:caldav\">BEGIN</C:calendar-data>"
      "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
  const std::string with_default =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<multistatus xmlns=\"DAV:\"><response><href>/cal/a.ics</href>"
      "<propstat><prop><getetag>\"1\"</getetag><calendar-data xmlns=\"urn:ietf:params:xml:ns:caldav\">BEGIN"
      "</calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
  const std::string expected = "/cal/a.ics [-] {DAV:}getetag=\"1\" {urn:ietf:params:xml:ns:caldav}calendar-data=BEGIN;";
  for (const auto& body : {with_d, with_upper, with_default}) {
    auto records = parse_multistatus(body);
    ASSERT_TRUE(records.ok()) << records.error().text;
    EXPECT_EQ(summary(*records), expected) << body;
  }
}

TEST(XmlTest, NamespaceScopingAndUnboundPrefixes) {
  // The privilege set as sabre/dav writes it: the inner "d" is rebound to the CalDAV namespace.
  const Element set = must_parse(
      "<d:current-user-privilege-set xmlns:d=\"DAV:\"><d:privilege xmlns:d=\"DAV:\"><d:read/></d:privilege>"
      "<d:privilege xmlns:d=\"DAV:\"><d:read-free-busy xmlns:d=\"urn:ietf:params:xml:ns:caldav\"/></d:privilege>"
      "<d:privilege><d:write/></d:privilege></d:current-user-privilege-set>");
  ASSERT_EQ(set.children.size(), 3u);
  EXPECT_TRUE(set.children[0].children[0].is("DAV:", "read"));
  EXPECT_TRUE(set.children[1].children[0].is(kCal, "read-free-busy"));
  EXPECT_TRUE(set.children[2].children[0].is("DAV:", "write"));  // the rebinding ended with its element

  // The root's prefix x is never declared, so it gets an empty namespace rather than the default
  // DAV:. The same holds for y:c, the d element undeclares the default, and a leading empty prefix
  // binds nothing. The xml prefix alone is predefined, without any declaration.
  const Element odd =
      must_parse("<x:a xmlns=\"DAV:\" xmlns:=\"urn:x\"><b/><y:c/><d xmlns=\"\"/><e:f:g/><xml:h/><:i/></x:a>");
  EXPECT_EQ(odd.namespace_uri, "");
  EXPECT_EQ(odd.name, "a");
  ASSERT_EQ(odd.children.size(), 6u);
  EXPECT_TRUE(odd.children[0].is("DAV:", "b"));
  EXPECT_TRUE(odd.children[1].is("", "c"));
  // Because the unbound prefix leaves c with an empty namespace, a lookup in DAV: does not find
  // it.
  EXPECT_EQ(child_element(odd.children, "DAV:", "c"), nullptr);
  EXPECT_TRUE(odd.children[2].is("", "d"));
  EXPECT_TRUE(odd.children[3].is("", "f:g"));  // the local name is what follows the first colon
  EXPECT_TRUE(odd.children[4].is("http://www.w3.org/XML/1998/namespace", "h"));
  EXPECT_TRUE(odd.children[5].is("", "i"));  // an empty prefix is bound to nothing

  // Rebinding the xml prefix, declaring the xmlns prefix, or binding any prefix to the xmlns
  // namespace URI is rejected. Binding xml to its own fixed URI is allowed.
  EXPECT_NE(error_of("<a xmlns:xml=\"urn:x\"/>").find("xml"), std::string::npos);
  EXPECT_NE(error_of("<a xmlns:xmlns=\"urn:x\"/>").find("xmlns"), std::string::npos);
  EXPECT_NE(error_of("<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>"), "(parsed)");
  EXPECT_EQ(error_of("<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>"), "(parsed)");
}

TEST(XmlTest, CharacterDataAndReferences) {
  struct Case {
    const char* body;
    const char* text;
  };
  // Only the five predefined entities and the decimal and lowercase-hex character references
  // decode, each just once: &amp;lt; gives &lt;. An uppercase X, an unknown name, a bad code point
  // or malformed digits are left as written instead of failing. Character references above 127
  // come out UTF-8 encoded. In text, CR LF and a lone CR become LF, while &#13; still yields a
  // real CR. CDATA is kept verbatim. Comments and processing instructions vanish but leave their
  // surrounding spaces. A leading BOM is skipped, and the internal DOCTYPE subset is skipped even
  // when it holds a quoted '>' or a comment with ']'.
  const Case cases[] = {
      {"<a>&amp;lt;</a>", "&lt;"},
      {"<a>&#65;&#x41;&#X41;</a>", "AA&#X41;"},
      {"<a>&nbsp;x&copy;</a>", "&nbsp;x&copy;"},
      {"<a>&#0;&#xD800;&#x110000;&#;&#x;&#12a;</a>", "&#0;&#xD800;&#x110000;&#;&#x;&#12a;"},
      {"<a>&lt;&gt;&amp;&quot;&apos;</a>", "<>&\"'"},
      {"<a>&#8364;&#x1F600;</a>", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"<a>AT&T &amp more&</a>", "AT&T &amp more&"},
      {"<a>l1\r\nl2\rl3\n</a>", "l1\nl2\nl3\n"},
      {"<a>&#13;&#10;</a>", "\r\n"},
      {"<a>x<![CDATA[a &amp; <b>\r\n]]>y</a>", "xa &amp; <b>\r\ny"},
      {"<a>x<b/>y</a>", "xy"},
      {"<a> <!-- c --> <?pi x?> </a>", "   "},
      {"\xEF\xBB\xBF<a>bom</a>", "bom"},
      {"<!DOCTYPE a [<!ENTITY e \"x>y\"> <!-- ] > -->]><a>&e;</a>", "&e;"},
  };
  for (const auto& c : cases) EXPECT_EQ(must_parse(c.body).text, c.text) << c.body;

  // The text before and after a child element is joined into the parent's text, and the child
  // still appears among the children.
  const Element a = must_parse("<a>x<b/>y</a>");
  ASSERT_EQ(a.children.size(), 1u);
  EXPECT_EQ(a.children[0].name, "b");
  // Two top-level elements: the first is the document; text outside it is lost.
  const Element first = must_parse("lost<first>1</first>lost<second>2</second>");
  // Reading stops after the first root element closes, so the second root and the stray text never
  // show up.
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(first.text, "1");
}

TEST(XmlTest, AttributesAreNormalisedAndBadOnesLeftOut) {
  // Attributes keep document order. A namespace declaration is listed under its prefix, or under
  // "xmlns" for the default; a prefixed name loses its prefix. Tab, CR LF and LF each become one
  // space, while the reference &#10; keeps a real LF. Repeats keep the first value. An unknown or
  // invalid reference, a bare '&', an unquoted value and a missing value each drop that attribute
  // alone. Single quotes and spaces around '=' are accepted.
  const Element e = must_parse(
      "<a xmlns:d=\"DAV:\" xmlns=\"urn:x\" d:name=\"v1\" tabs=\"a\tb\r\nc\nd\" refs=\"&lt;&#65;&#10;\" "
      "dup=\"1\" dup=\"2\" unknown=\"&nbsp;\" badref=\"&#0;\" bare=\"a&b\" unquoted=x novalue single='s' "
      "last = \"ok\"/>");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"d", "DAV:"},    {"xmlns", "urn:x"}, {"name", "v1"},  {"tabs", "a b c d"},
      {"refs", "<A\n"}, {"dup", "1"},       {"single", "s"}, {"last", "ok"}};
  EXPECT_EQ(e.attributes, expected);
  EXPECT_TRUE(e.is("urn:x", "a"));

  // Tags with many attributes find repeats the same way.
  std::string many = "<a";
  // Forty attributes cycle through the names k0 to k19 with the values 0 to 39. The first
  // occurrence wins, so twenty attributes remain and k19 keeps "19", not "39".
  for (int i = 0; i < 40; ++i) many += " k" + std::to_string(i % 20) + "=\"" + std::to_string(i) + "\"";
  many += "/>";
  const Element m = must_parse(many);
  ASSERT_EQ(m.attributes.size(), 20u);
  EXPECT_EQ(m.attributes[19], (std::pair<std::string, std::string>{"k19", "19"}));
}

TEST(XmlTest, ReaderFailures) {
  struct Case {
    const char* body;
    const char* text;  // exact text, or a fragment the reader's text must hold
    bool exact;
  };
  // The exact flag marks messages that are fixed in full. The other messages carry extra context,
  // such as the tag names, so only a fragment is checked. A body holding only a prolog, a comment
  // and stray text counts as empty, and an element still open at the end is an unexpected end.
  const Case cases[] = {
      {"", "empty XML document", true},
      {"<?xml version=\"1.0\"?><!-- only a comment --> text", "empty XML document", true},
      {"<a><b></a>", "mismatched end tag: expected </b>, found </a>", false},
      {"<a><b>", "unexpected end of XML document", true},
      {"<a>text", "unexpected end of XML document", true},
      {"</a>", "unbalanced XML", true},
      {"<a/></a>", "unbalanced XML", true},
      {"<a><!-- never closed</a>", "unterminated comment", false},
      {"<a><![CDATA[x</a>", "unterminated CDATA section", false},
      {"<a b=\"unclosed/>", "unterminated attribute value", false},
      {"<a", "unterminated start tag", false},
      {"<a>1 < 2</a>", "malformed start tag", false},
      {"<a></a b>", "malformed end tag", false},
      {"<!DOCTYPE a [ <!ENTITY x \"y\">", "unterminated document type declaration", false},
      {"<a><!ELEMENT a ANY></a>", "unexpected markup declaration", false},
  };
  for (const auto& c : cases) {
    const std::string text = error_of(c.body);
    if (c.exact) {
      EXPECT_EQ(text, c.text) << c.body;
    } else {
      EXPECT_NE(text.find(c.text), std::string::npos) << c.body << " gave " << text;
    }
  }
  // A well-formed body whose root is not a DAV: multistatus fails with the root's local name. The
  // whole CoreError is compared, kind and text together.
  auto error_body = parse_multistatus(
      "<d:error xmlns:d=\"DAV:\" xmlns:s=\"http://sabredav.org/ns\"><s:message>No</s:message></d:error>");
  ASSERT_FALSE(error_body.ok());
  EXPECT_EQ(error_body.error(), CoreError::unexpected("expected multistatus, got <error>"));
  // A multistatus with no namespace is rejected as well, so the root must match both the name and
  // DAV:.
  auto wrong_ns = parse_multistatus("<multistatus/>");
  ASSERT_FALSE(wrong_ns.ok());
  EXPECT_EQ(wrong_ns.error().text, "expected multistatus, got <multistatus>");
}

TEST(XmlTest, MultistatusRecords) {
  const char* body =
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
      // 200 and 404 propstats: only the 200 one's properties.
      "<d:response><d:href>/a/</d:href>"
      "<d:propstat><d:prop><d:displayname>Work</d:displayname><cs:getctag>7</cs:getctag></d:prop>"
      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
      "<d:propstat><d:prop><d:sync-token/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
      "</d:response>"
      // No href: skipped, later responses still come back.
      "<d:response><d:propstat><d:prop><d:displayname>lost</d:displayname></d:prop>"
      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
      // Status lines: "200 OK" does not read (the code is the second word); "HTTP/1.1 200" does.
      "<d:response><d:href>/b/</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
      "<d:propstat><d:prop><d:displayname>no</d:displayname></d:prop><d:status>200 OK</d:status></d:propstat>"
      "<d:propstat><d:prop><d:displayname>yes</d:displayname></d:prop><d:prop><d:getetag>second prop</d:getetag>"
      "</d:prop><d:status> HTTP/1.1 200 </d:status></d:propstat>"
      "<d:propstat><d:prop><d:getetag>no status</d:getetag></d:prop></d:propstat>"
      "<d:propstat><d:status>HTTP/1.1 201 Created</d:status><d:status>HTTP/1.1 500 x</d:status>"
      "<d:prop><d:getetag>first status counts</d:getetag></d:prop></d:propstat>"
      "</d:response>"
      "<d:other><d:href>/ignored/</d:href></d:other>"
      "<d:response><d:href></d:href><d:status>bogus</d:status></d:response>"
      "</d:multistatus>";
  // Traced through the summary: the 404 propstat adds nothing to /a/. The response with no href is
  // dropped, but later ones are still read. In /b/, the response's own 404 becomes its status, and
  // "200 OK" fails to read because its second word is not a number. " HTTP/1.1 200 " reads, and
  // both of its prop blocks are kept. A propstat without a status is ignored. The first of two
  // statuses, 201, lets its property through. d:other is skipped, and the empty href is still a
  // record, whose "bogus" status gives "-".
  auto records = parse_multistatus(body);
  ASSERT_TRUE(records.ok()) << records.error().text;
  EXPECT_EQ(summary(*records),
            "/a/ [-] {DAV:}displayname=Work {http://calendarserver.org/ns/}getctag=7;"
            "/b/ [404] {DAV:}displayname=yes {DAV:}getetag=first status counts;"
            " [-];");
  // Every propstat's status is kept in order, failed and unreadable ones included.
  using Codes = std::vector<std::optional<std::uint16_t>>;
  // The /a/ record lists 200 then 404. The /b/ record lists nullopt for "200 OK", then 200, then
  // nullopt for the missing status, then 201. The last record has no propstats at all.
  EXPECT_EQ((*records)[0].propstat_statuses, (Codes{200, 404}));
  EXPECT_EQ((*records)[1].propstat_statuses, (Codes{std::nullopt, 200, std::nullopt, 201}));
  EXPECT_EQ((*records)[2].propstat_statuses, Codes{});
}

TEST(XmlTest, ChildLookups) {
  const Element set = must_parse(
      "<c:calendar-home-set xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
      "<d:href> \n </d:href><d:href>\xE3\x80\x80/home/\n</d:href><d:other>x</d:other><d:href>/two/</d:href>"
      "</c:calendar-home-set>");
  // child_text looks only at the first matching href, which is blank once trimmed, so it gives
  // nullopt. child_texts skips that blank href and trims the others.
  EXPECT_EQ(child_text(set.children, "DAV:", "href"), std::nullopt);  // only the first match counts
  EXPECT_EQ(child_texts(set.children, "DAV:", "href"), (std::vector<std::string>{"/home/", "/two/"}));
  EXPECT_EQ(child_text(set.children, "DAV:", "other"), "x");
  // The local name matches, but the namespace does not, so nothing is found.
  EXPECT_EQ(child_text(set.children, kCal, "other"), std::nullopt);
  ASSERT_NE(child_element(set.children, "DAV:", "href"), nullptr);
  // child_element gives the element itself, and its text is the untrimmed original.
  EXPECT_EQ(child_element(set.children, "DAV:", "href")->text, " \n ");
  EXPECT_EQ(child_element(set.children, "DAV:", "missing"), nullptr);
}

TEST(XmlTest, StatusCodes) {
  struct Case {
    const char* line;
    std::optional<std::uint16_t> code;
  };
  // The code is the second whitespace-separated word of the line. It may carry a leading '+' and
  // leading zeros, but not a '-', a letter, or a value above 65535. A huge digit string overflows,
  // and the result is nullopt rather than a wrapped value. A line without a second word gives
  // nullopt.
  const Case cases[] = {
      {"HTTP/1.1 207 Multi-Status", 207},
      {"HTTP/1.1 200", 200},
      {"  HTTP/1.1\t404 ", 404},
      {"HTTP/1.1\xC2\xA0"
       "201 Created",
       201},
      {"HTTP/1.1 +200 OK", 200},
      {"HTTP/1.1 + OK", std::nullopt},
      {"HTTP/1.1 -200", std::nullopt},
      {"HTTP/1.1 65535", 65535},
      {"HTTP/1.1 65536", std::nullopt},
      {"HTTP/1.1 2O0", std::nullopt},
      {"200 OK", std::nullopt},
      {"HTTP/1.1", std::nullopt},
      {"", std::nullopt},
      {"HTTP/1.1 0000200", 200},
      {"HTTP/1.1 99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(status_code(c.line), c.code) << c.line;
}

TEST(XmlTest, HostileBodiesFailCleanly) {
  // About 10 MB of nesting fails at the depth limit instead of exhausting the stack.
  std::string deep;
  deep.reserve(10 * 1024 * 1024);
  while (deep.size() < 10 * 1024 * 1024) deep += "<d:prop xmlns:d=\"DAV:\">";
  EXPECT_NE(error_of(deep).find("nested more than"), std::string::npos);
  std::string deep_empty;
  for (std::size_t i = 0; i < 2 * 1024 * 1024; ++i) deep_empty += "<a>";
  EXPECT_NE(error_of(deep_empty).find("nested more than"), std::string::npos);

  // Nesting up to the limit reads.
  std::string at_limit;
  // kXmlMaxDepth - 1 levels of <a> plus the innermost <b/> make exactly kXmlMaxDepth levels, which
  // must still read.
  for (std::size_t i = 0; i < kXmlMaxDepth - 1; ++i) at_limit += "<a>";
  at_limit += "<b/>";
  for (std::size_t i = 0; i < kXmlMaxDepth - 1; ++i) at_limit += "</a>";
  EXPECT_EQ(error_of(at_limit), "(parsed)");

  // An entity bomb is never expanded: the references stay as written.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // lol1 to lol9 each hold ten references to the level below, so expanding &lol9; in full would
  // give ten to the ninth power copies of "lol". The comments appended after the root pad the body
  // to 10 MB without changing its one element.
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    bomb += "\">";
  }
  bomb += "]><lolz>&lol9;</lolz>";
  while (bomb.size() < 10 * 1024 * 1024) bomb += "<!-- padding padding padding padding padding padding -->";
  const Element lolz = must_parse(bomb);
  EXPECT_EQ(lolz.text, "&lol9;");
  auto as_multistatus = parse_multistatus(bomb);
  ASSERT_FALSE(as_multistatus.ok());
  EXPECT_EQ(as_multistatus.error().text, "expected multistatus, got <lolz>");

  // External entities are not fetched either; the reference stays text.
  EXPECT_EQ(must_parse("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>").text, "&x;");

  // Namespace declarations in scope are limited.
  std::string bindings = "<a";
  // One declaration more than kXmlMaxNamespaceBindings on a single element must fail.
  for (std::size_t i = 0; i <= kXmlMaxNamespaceBindings; ++i) bindings += " xmlns:p" + std::to_string(i) + "=\"u\"";
  bindings += "/>";
  EXPECT_NE(error_of(bindings).find("namespace declarations"), std::string::npos);
}

TEST(XmlTest, LimitsOfTheReaderFailWithTheirOwnText) {
  std::string many_attributes = "<a";
  for (std::size_t i = 0; i <= kXmlMaxAttributes; ++i) many_attributes += " k" + std::to_string(i) + "=''";
  many_attributes += "/>";
  std::string many_properties =
      "<d:multistatus xmlns:d='DAV:'><d:response><d:href>/</d:href><d:propstat><d:status>HTTP/1.1 200</d:status>"
      "<d:prop>";
  while (many_properties.size() < 4 * 1024 * 1024) many_properties += "<a/>";
  many_properties += "</d:prop></d:propstat></d:response></d:multistatus>";
  struct Case {
    std::string body;
    const char* text;
  };
  // Each case is one unit past a limit and goes through parse_multistatus, so limit errors surface
  // through the multistatus reader unchanged. rfind(text, 0) == 0 checks that the error text
  // starts with the expected words. The 4 MiB of empty properties, each of which a record would
  // keep, exceed what the reader will keep.
  const Case cases[] = {
      {"<" + std::string(kXmlMaxNameBytes + 1, 'n') + "/>", "a tag name longer than 1024 bytes"},
      {"<a " + std::string(kXmlMaxNameBytes + 1, 'n') + "='v'/>", "an attribute name longer than 1024 bytes"},
      {"<a v='" + std::string(kXmlMaxAttributeBytes + 1, 'v') + "'/>", "an attribute value longer than 65536 bytes"},
      {many_attributes, "a tag with more than 1024 attributes"},
      {many_properties, "the XML body holds too much to keep (more than"},
  };
  for (const auto& c : cases) {
    auto records = parse_multistatus(c.body);
    ASSERT_FALSE(records.ok()) << c.text;
    EXPECT_EQ(records.error().kind, CoreError::Kind::Unexpected);
    EXPECT_EQ(records.error().text.rfind(c.text, 0), 0u) << records.error().text;
  }
  // Up to the limits, bodies read.
  EXPECT_EQ(
      error_of("<" + std::string(kXmlMaxNameBytes, 'n') + " v='" + std::string(kXmlMaxAttributeBytes, 'v') + "'/>"),
      "(parsed)");
}

TEST(XmlTest, DeepTreesAreTornDownWithoutRecursion) {
  Element root("DAV:", "root");
  Element* node = &root;
  // The 300,000-deep chain is built in a loop, each step descending into the child just added.
  for (int i = 0; i < 300'000; ++i) {
    node->children.emplace_back("DAV:", "x");
    node = &node->children.back();
  }
  // Moving the root keeps its single child in moved. The assignment from a temporary exercises
  // move assignment into an existing Element.
  Element moved = std::move(root);
  Element copy_target;
  copy_target = Element("DAV:", "small");
  EXPECT_EQ(moved.children.size(), 1u);
  // `moved` and `root` go out of scope here; a recursive teardown would overflow the stack.
}

TEST(XmlTest, LargeMultigetAnswer) {
  // 5,000 objects of a few hundred bytes each, in the shape a server answers a multiget.
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\" "
      "xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" xmlns:s=\"http://sabredav.org/ns\">\n";
  std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:Buy milk &amp; bread\r\n";
  for (int i = 0; i < 20; ++i) ics += "X-PAD:" + std::string(60, 'p') + "\r\n";
  ics += "END:VTODO\r\nEND:VCALENDAR\r\n";
  // Each response's task carries twenty 60-byte padding lines, so 5,000 responses exceed the
  // 8,000,000 bytes asserted below. The test checks that the last record is intact, that &quot;
  // and &amp; decode, and that CR LF becomes LF inside calendar-data.
  for (int i = 0; i < 5000; ++i) {
    body += " <d:response>\n  <d:href>/dav.php/calendars/u/tasks/" + std::to_string(i) +
            ".ics</d:href>\n  <d:propstat>\n   <d:prop>\n    <d:getetag>&quot;" + std::to_string(i) +
            "&quot;</d:getetag>\n    <cal:calendar-data>" + ics +
            "</cal:calendar-data>\n   </d:prop>\n   <d:status>HTTP/1.1 200 OK</d:status>\n  </d:propstat>\n"
            " </d:response>\n";
  }
  body += "</d:multistatus>\n";
  ASSERT_GT(body.size(), 8'000'000u);
  auto records = parse_multistatus(body);
  ASSERT_TRUE(records.ok()) << records.error().text;
  ASSERT_EQ(records->size(), 5000u);
  const auto& last = records->back();
  EXPECT_EQ(last.href, "/dav.php/calendars/u/tasks/4999.ics");
  EXPECT_EQ(child_text(last.props, "DAV:", "getetag"), "\"4999\"");
  const Element* data = child_element(last.props, kCal, "calendar-data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text.find("BEGIN:VCALENDAR\nVERSION:2.0\n"), 0u);
  EXPECT_NE(data->text.find("SUMMARY:Buy milk & bread\n"), std::string::npos);
}

namespace {

std::string read_data(const std::string& name) {
  // The file is read in binary mode, so its CR LF bytes reach the reader unchanged.
  std::ifstream in(std::string(QUORVEL_TEST_DATA) + "/dav/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<MultistatusResponse> read_multistatus(const std::string& name) {
  auto records = parse_multistatus(read_data(name));
  EXPECT_TRUE(records.ok()) << name << ": " << (records.ok() ? "" : records.error().text);
  return records.ok() ? std::move(records).value() : std::vector<MultistatusResponse>();
}

// The names of the privileges in a privilege set, as {namespace}name.
std::string privileges(const Element& set) {
  std::string out;
  for (const auto& privilege : set.children) {
    for (const auto& p : privilege.children) out += "{" + p.namespace_uri.str() + "}" + p.name + " ";
  }
  return out;
}

}  // namespace

// Answers captured from the two test servers (sabre/dav 1.8 as Baikal runs it, and Radicale).
TEST(XmlTest, RealServerAnswers) {
  for (const char* server : {"baikal", "radicale"}) {
    SCOPED_TRACE(server);
    // The two captures differ in path prefixes, collection count, property formats and the
    // privileges they report, so the expectations branch on this flag.
    const bool baikal = std::string(server) == "baikal";
    const auto principal = read_multistatus(std::string(server) + "-principal.xml");
    ASSERT_EQ(principal.size(), 1u);
    EXPECT_EQ(principal[0].href, baikal ? "/dav.php/" : "/");
    const Element* cup = child_element(principal[0].props, "DAV:", "current-user-principal");
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(child_text(cup->children, "DAV:", "href"), baikal ? "/dav.php/principals/alice/" : "/alice/");
    EXPECT_EQ(child_element(principal[0].props, kCal, "calendar-home-set"), nullptr);  // its propstat was 404

    const auto collections = read_multistatus(std::string(server) + "-collections.xml");
    ASSERT_EQ(collections.size(), baikal ? 4u : 3u);
    const auto& tasks = collections[1];
    EXPECT_EQ(tasks.href, baikal ? "/dav.php/calendars/alice/tasks/" : "/alice/tasks/");
    EXPECT_EQ(child_text(tasks.props, "DAV:", "displayname"), "Tasks");
    EXPECT_EQ(child_text(tasks.props, "http://apple.com/ns/ical/", "calendar-color"), "#3b82f6ff");
    EXPECT_EQ(child_text(tasks.props, "http://apple.com/ns/ical/", "calendar-order"), "1");
    const Element* type = child_element(tasks.props, "DAV:", "resourcetype");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(child_element(type->children, kCal, "calendar"), nullptr);
    const Element* comps = child_element(tasks.props, kCal, "supported-calendar-component-set");
    ASSERT_NE(comps, nullptr);
    ASSERT_EQ(comps->children.size(), 1u);
    EXPECT_EQ(comps->children[0].attributes, (std::vector<std::pair<std::string, std::string>>{{"name", "VTODO"}}));
    const Element* privs = child_element(tasks.props, "DAV:", "current-user-privilege-set");
    ASSERT_NE(privs, nullptr);
    const auto& events = collections[2];
    EXPECT_EQ(child_text(events.props, "DAV:", "displayname"), "Events");
    if (baikal) {
      EXPECT_EQ(child_text(tasks.props, "http://calendarserver.org/ns/", "getctag"), "2");
      EXPECT_EQ(child_element(tasks.props, "DAV:", "sync-token"), nullptr);  // 404 in this server
      // The rebound "d" prefix: read-free-busy is a CalDAV privilege.
      EXPECT_EQ(privileges(*privs).find("{urn:ietf:params:xml:ns:caldav}read-free-busy {DAV:}write "), 0u);
      EXPECT_EQ(child_text(collections[0].props, "DAV:", "displayname"), std::nullopt);
    } else {
      // Here getctag is a quoted value, and sync-token is a URI with a fixed prefix.
      EXPECT_EQ(child_text(tasks.props, "http://calendarserver.org/ns/", "getctag")->front(), '"');
      EXPECT_EQ(child_text(tasks.props, "DAV:", "sync-token")->rfind("http://radicale.org/ns/sync/", 0), 0u);
      EXPECT_EQ(privileges(*privs), "{DAV:}read {DAV:}all {DAV:}write {DAV:}write-properties {DAV:}write-content ");
    }

    const auto etags = read_multistatus(std::string(server) + "-etags.xml");
    ASSERT_EQ(etags.size(), 1u);
    const auto etag = child_text(etags[0].props, "DAV:", "getetag");
    ASSERT_TRUE(etag.has_value());
    EXPECT_EQ(etag->front(), '"');

    const auto objects = read_multistatus(std::string(server) + "-multiget.xml");
    ASSERT_EQ(objects.size(), 1u);
    // The multiget answer must name the same object and the same ETag as the ETag listing.
    EXPECT_EQ(objects[0].href, etags[0].href);
    EXPECT_EQ(child_text(objects[0].props, "DAV:", "getetag"), etag);
    const Element* data = child_element(objects[0].props, kCal, "calendar-data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text.rfind("BEGIN:VCALENDAR\nVERSION:2.0\n", 0), 0u) << data->text;  // CR LF read as LF
    EXPECT_NE(data->text.find("\nSUMMARY:Buy milk & bread <today>\n"), std::string::npos);
    // No CR remains anywhere in the task text once it has been read.
    EXPECT_EQ(data->text.find('\r'), std::string::npos);
  }

  // A 412 error body reads fine as a tree with a DAV: error root, yet parse_multistatus rejects it
  // by its root name.
  const std::string refused = read_data("baikal-412.xml");
  auto tree = parse_xml_tree(refused);
  ASSERT_TRUE(tree.ok());
  EXPECT_TRUE(tree->is("DAV:", "error"));
  EXPECT_EQ(child_text(tree->children, "http://sabredav.org/ns", "message"),
            "An If-None-Match header was specified, but the ETag matched (or * was specified).");
  auto as_multistatus = parse_multistatus(refused);
  ASSERT_FALSE(as_multistatus.ok());
  EXPECT_EQ(as_multistatus.error().text, "expected multistatus, got <error>");
}

namespace {

// Answers the size of real lists, written the way the Baikal-like server writes them.
const std::string kBaikalHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\" xmlns:s=\"http://sabredav.org/ns\" "
    "xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" xmlns:cs=\"http://calendarserver.org/ns/\">";
const std::string kCollection = "/dav.php/calendars/user/default/";

// Formats the index into UUID-shaped text, so each member's expected href can be recomputed from
// the member's index alone.
std::string uuid_of(std::size_t i) {
  char text[40];
  std::snprintf(text, sizeof text, "%08zx-%04zx-4%03zx-a%03zx-%012zx", i * 2654435761u % 0xFFFFFFFFu, i % 0xFFFF,
                i % 0xFFF, (i * 7) % 0xFFF, i * 40503u);
  return text;
}
std::string href_of(std::size_t i) { return kCollection + uuid_of(i) + ".ics"; }
// The ETag is quoted hex text built from the index. Its quotes are not escaped, since it appears
// only as element text.
std::string etag_of(std::size_t i) {
  char text[40];
  std::snprintf(text, sizeof text, "\"%016zx%016zx\"", i * 11400714819323198485u, i + 1);
  return text;
}

// Escapes only '&', '<' and '>', which is enough for element text. The reader must decode these
// back for the round trip to compare equal.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A full task as the server stores it (CR LF line ends), the i-th of its list.
std::string object_of(std::size_t i) {
  // The task template is read from the test data once, on first use, and reused for every index.
  static const std::string kTask = [] {
    std::ifstream in(std::string(QUORVEL_TEST_DATA) + "/task-full.ics", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::string ics = kTask;
  // Replaces the template's fixed 36-character identifier with the index's UUID, so every object
  // differs.
  ics.replace(ics.find("6C2A0E4E-1111-4222-8333-944455556666"), 36, uuid_of(i));
  return ics;
}

std::string ok_propstat(const std::string& props) {
  return "<d:propstat><d:prop>" + props + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>";
}

// A PROPFIND Depth 1 of a collection: the collection, then its members.
std::string member_listing(std::size_t members) {
  // The collection's own response comes first, with a 200 propstat for its resource type and a 404
  // propstat for the properties it lacks. Members start at record 1.
  std::string body = kBaikalHead + "<d:response><d:href>" + kCollection + "</d:href>" +
                     ok_propstat("<d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>") +
                     "<d:propstat><d:prop><d:getetag/><d:getcontenttype/></d:prop>"
                     "<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response>";
  for (std::size_t i = 0; i < members; ++i) {
    body += "<d:response><d:href>" + href_of(i) + "</d:href>" +
            ok_propstat("<d:resourcetype/><d:getetag>" + escaped(etag_of(i)) +
                        "</d:getetag><d:getcontenttype>text/calendar; charset=utf-8; component=vtodo"
                        "</d:getcontenttype>") +
            "</d:response>";
  }
  return body + "</d:multistatus>\n";
}

// A calendar-multiget or whole-list calendar-query: every object with its data.
std::string objects_answer(std::size_t objects) {
  std::string body = kBaikalHead;
  for (std::size_t i = 0; i < objects; ++i) {
    body += "<d:response><d:href>" + href_of(i) + "</d:href>" +
            ok_propstat("<cal:calendar-data>" + escaped(object_of(i)) + "</cal:calendar-data><d:getetag>" +
                        escaped(etag_of(i)) + "</d:getetag>") +
            "</d:response>";
  }
  return body + "</d:multistatus>\n";
}

// A sync-collection answer from the start: every member, every tenth one gone.
std::string sync_answer(std::size_t members) {
  std::string body = kBaikalHead;
  for (std::size_t i = 0; i < members; ++i) {
    body += "<d:response><d:href>" + href_of(i) + "</d:href>";
    // Members 9, 19, 29 and so on get a response-level 404 and no propstat, standing for members
    // that are gone.
    body += i % 10 == 9 ? "<d:status>HTTP/1.1 404 Not Found</d:status>"
                        : ok_propstat("<d:getetag>" + escaped(etag_of(i)) + "</d:getetag>");
    body += "</d:response>";
  }
  return body + "<d:sync-token>http://sabre.io/ns/sync/" + std::to_string(members) +
         "</d:sync-token></d:multistatus>\n";
}

}  // namespace

// The answers of lists of tens of thousands of tasks are read whole: what is kept of them is what
// the records hold, well within what a body may make the reader keep.
TEST(XmlTest, AnswersOfLargeListsReadWhole) {
  struct Case {
    const char* name;
    std::string body;
    std::size_t records;
    std::size_t first_member;  // the record of member 0
    bool typed;                // its members name their content type
    bool with_data;            // its members hold their tasks
  };
  // The listing expects 20,001 records because the collection precedes its 20,000 members, and
  // first_member maps record r to member r - first_member.
  const Case cases[] = {
      {"collection listing of 20,000 members", member_listing(20000), 20001, 1, true, false},
      {"multiget of 100 full tasks", objects_answer(100), 100, 0, false, true},
      {"whole-list query of 40,000 full tasks", objects_answer(40000), 40000, 0, false, true},
      {"sync answer of 100,000 members", sync_answer(100000), 100000, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.body.size()) + " bytes");
    auto records = parse_multistatus(c.body);
    EXPECT_TRUE(records.ok()) << records.error().text;
    if (!records.ok()) continue;
    ASSERT_EQ(records->size(), c.records);
    if (c.first_member == 1) {  // the collection itself
      const Element* type = child_element((*records)[0].props, "DAV:", "resourcetype");
      ASSERT_NE(type, nullptr);
      // The collection's resourcetype holds collection and then calendar, and its statuses record
      // the 200 and 404 propstats in order.
      ASSERT_EQ(type->children.size(), 2u);
      EXPECT_TRUE(type->children[1].is(kCal, "calendar"));
      EXPECT_EQ((*records)[0].propstat_statuses, (std::vector<std::optional<std::uint16_t>>{200, 404}));
      // A member's resourcetype is empty yet must still be kept as a property.
      EXPECT_NE(child_element((*records)[1].props, "DAV:", "resourcetype"), nullptr);
    }
    for (std::size_t r = c.first_member; r < c.records; ++r) {
      const MultistatusResponse& record = (*records)[r];
      const std::size_t i = r - c.first_member;
      ASSERT_EQ(record.href, href_of(i)) << r;
      const auto etag = child_text(record.props, "DAV:", "getetag");
      if (record.status == 404) {
        // A gone member's record carries its 404 as its own status and has no properties.
        EXPECT_TRUE(record.props.empty()) << r;
        continue;
      }
      ASSERT_EQ(etag, etag_of(i)) << r;
      if (c.typed) {
        ASSERT_EQ(child_text(record.props, "DAV:", "getcontenttype"), "text/calendar; charset=utf-8; component=vtodo")
            << r;
      }
      if (c.with_data) {
        const Element* data = child_element(record.props, kCal, "calendar-data");
        ASSERT_NE(data, nullptr) << r;
        std::string expected = object_of(i);
        // The reader turns the task's CR LF line ends into LF, so the expected text has its CRs
        // removed before comparing.
        std::erase(expected, '\r');
        ASSERT_EQ(data->text, expected) << r;
      }
    }
  }
}
