/*
 * Checks parse_bridge_message, which turns text into a call name and an args object; args may be
 * left out and then reads as an empty object, while text that is not an object with a string cmd,
 * or that has non-object args, is refused.
 */
#include <gtest/gtest.h>

#include "shell/bridge_message.h"

namespace {

using velmo::shell::parse_bridge_message;

TEST(BridgeMessage, ReadsCallAndArguments) {
  auto m = parse_bridge_message(R"({"cmd":"set_interactive","args":{"on":false,"x":1}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->call, "set_interactive");
  EXPECT_EQ(m->args, nlohmann::json({{"on", false}, {"x", 1}}));

  auto bare = parse_bridge_message(R"({"cmd":"plugin:event|listen"})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->args.is_object());
  EXPECT_TRUE(bare->args.empty());
}

TEST(BridgeMessage, RefusesWhatIsNotACommand) {
  const char* bad[] = {
      "",  "not json", "null", "[]", R"("cmd")", R"({})", R"({"cmd":7})", R"({"cmd":null})",
      R"({"args":{}})", R"({"cmd":"x","args":[1]})", R"({"cmd":"x","args":"on"})",
      "{\"cmd\":\"x\"",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_bridge_message(text)) << text;
  // Only this case's message is checked; it names the call.
  EXPECT_EQ(parse_bridge_message(R"({"cmd":"x","args":[1]})").error().message,
            "x: the arguments must be an object");
}

}  // namespace
