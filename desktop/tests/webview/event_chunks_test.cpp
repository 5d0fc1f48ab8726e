// Cutting a large event payload into chunks at its array's elements, and putting it back together.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/event_chunks.hpp"

namespace quorvel {
namespace {

using nlohmann::ordered_json;

// What the page does with the chunks: the head, with the elements of each array pushed in order.
ordered_json joined(const EventChunks& chunks) {
  ordered_json payload = ordered_json::parse(chunks.head);
  EXPECT_EQ(payload.at(chunks.key), ordered_json::array());
  for (const std::string& array : chunks.arrays) {
    const ordered_json elements = ordered_json::parse(array);
    EXPECT_TRUE(elements.is_array() && !elements.empty()) << array;
    for (const auto& element : elements) payload[chunks.key].push_back(element);
  }
  return payload;
}

TEST(EventChunks, ElementsHoldingBracketsQuotesAndEscapesComeBackWhole) {
  const std::string elements = R"( "x]\"},[",
    {"s":"\\\\","t":"\\\"]}","u":"\u005d"}, [1,[2,{"v":"{"}]], null, -3.5e2, true, {} , [] )";
  // A short list before the long one stays in the head.
  const std::string json =
      R"({ "revision" : 7, "lists":[{"name":"[a]"}], "tasks" : [)" + elements + R"(], "notes":"}]\\", "n":[1]})";
  for (std::size_t size : {20, 40, 80}) {
    const auto chunks = cut_event_payload(json, size);
    ASSERT_TRUE(chunks.has_value()) << size;
    EXPECT_EQ(chunks->key, "tasks");
    EXPECT_EQ(joined(*chunks), ordered_json::parse(json)) << size;
    // Every chunk but the last reaches the size; none is split inside an element.
    for (std::size_t i = 0; i + 1 < chunks->arrays.size(); ++i) EXPECT_GE(chunks->arrays[i].size(), size + 2);
  }
  const auto single = cut_event_payload(R"({"tasks":[)" + elements + "]}", 1);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->arrays.size(), 8u) << "one element a chunk";
}

TEST(EventChunks, ALongListIsCutIntoSeveralChunksOfAboutTheSize) {
  ordered_json payload = {
      {"revision", 3}, {"lists", ordered_json::array()}, {"tasks", ordered_json::array()}, {"pending", 0}};
  for (int n = 0; n < 2000; ++n)
    payload["tasks"].push_back({{"id", std::to_string(n)}, {"summary", "Task \"" + std::to_string(n) + "\" [x]"}});
  const std::string json = payload.dump();
  const auto chunks = cut_event_payload(json, 4096);
  ASSERT_TRUE(chunks.has_value());
  EXPECT_EQ(chunks->head, R"({"revision":3,"lists":[],"tasks":[],"pending":0})");
  EXPECT_GT(chunks->arrays.size(), 10u);
  for (const std::string& array : chunks->arrays) EXPECT_LT(array.size(), 4096u + 200u);
  EXPECT_EQ(joined(*chunks), payload);
}

TEST(EventChunks, WhatCannotOrNeedNotBeCutTravelsWhole) {
  const std::string long_array = R"({"tasks":[)" + std::string(50, '1') + "," + std::string(50, '2') + "]}";
  const std::string cases[] = {
      long_array,                                                                         // no longer than a chunk
      R"([)" + std::string(300, '1') + "]",                                               // not an object
      R"({"tasks":")" + std::string(300, '[') + R"("})",                                  // no array member
      R"({"a":[1,2],"b":[3],"c":")" + std::string(300, 'x') + R"("})",                    // no array long enough
      R"({"ta\"sks":[)" + std::string(150, '1') + "," + std::string(150, '2') + "]}",     // key written with an escape
      R"({"tasks":[")" + std::string(150, '1') + "\",\"" + std::string(150, '2') + "\"",  // cut short
      R"({"tasks":[)" + std::string(150, '1') + " " + std::string(150, '2') + "]}",       // no comma
  };
  for (const std::string& json : cases) {
    EXPECT_EQ(cut_event_payload(json, json == long_array ? json.size() : 100), std::nullopt) << json;
  }
}

}  // namespace
}  // namespace quorvel
