/*
 * Checks the Responder contract: a call gets exactly one answer, whichever copy or thread gives
 * it. A responder whose last copy goes away unanswered sends an error naming the command.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "command_fixture.hpp"

using namespace quorvel;
using quorvel::test::Answers;

TEST(ResponderTest, TheFirstAnswerGoesOutAndLaterOnesAreDropped) {
  Answers answers;
  {
    Responder responder = answers.responder("get_status");
    // Copies share one answer: the copy's answer counts for the original too, which then refuses a
    // second.
    Responder copy = responder;
    EXPECT_TRUE(copy.answer_json("{}"));
    EXPECT_FALSE(responder.answer_error("late"));
    EXPECT_TRUE(responder.answered());
  }
  EXPECT_EQ(answers.replies(), (std::vector<CommandReply>{{true, "{}"}}));
}

TEST(ResponderTest, AResponderDroppedUnansweredAnswersAnError) {
  Answers answers;
  {
    Responder responder = answers.responder("sync_now");
    // Two copies dropped unanswered still give just one error.
    Responder copy = responder;
  }
  EXPECT_EQ(answers.replies(), (std::vector<CommandReply>{{false, "Command sync_now ended without an answer"}}));
}

TEST(ResponderTest, ManyThreadsAnsweringAtOnceDeliverOneAnswer) {
  Answers answers;
  Responder responder = answers.responder();
  std::atomic<int> sent{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    // Sixteen threads race to answer, and exactly one answer_json call returns true.
    threads.emplace_back([&, i] { sent += responder.answer_json(std::to_string(i)) ? 1 : 0; });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(sent.load(), 1);
  EXPECT_EQ(answers.replies().size(), 1u);
}
