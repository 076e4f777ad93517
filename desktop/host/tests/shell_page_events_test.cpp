/*
 * Checks the page event helpers: Listeners counts listen calls per event name and hands out ids,
 * event_payload checks an event name and re-serialises its JSON payload compactly, and
 * delivery_script builds the script that passes an event to the page.
 */
#include <gtest/gtest.h>

#include "shell/page_events.h"

namespace {

using velmo::shell::delivery_script;
using velmo::shell::event_payload;
using velmo::shell::Listeners;

TEST(Listeners, HearAnEventWhileAnyListenCallIsNotUndone) {
  Listeners page;
  EXPECT_FALSE(page.hears("feed"));
  page.listen("feed");
  page.listen("feed");
  page.listen("wand");
  page.unlisten("feed");
  EXPECT_TRUE(page.hears("feed")) << "one of two listeners is left";
  page.unlisten("feed");
  EXPECT_FALSE(page.hears("feed"));
  page.unlisten("feed");  // more unlistens than listens must not go below none
  page.unlisten("cursor");
  page.listen("feed");
  EXPECT_TRUE(page.hears("feed"));
  EXPECT_TRUE(page.hears("wand"));

  page.clear();  // a fresh document
  EXPECT_FALSE(page.hears("feed"));
  EXPECT_FALSE(page.hears("wand"));
}

// Ids must differ even between two separate Listeners objects.
TEST(Listeners, IdsAreUniqueAcrossPageViews) {
  Listeners a, b;
  const uint64_t first = a.listen("feed");
  const uint64_t second = b.listen("feed");
  const uint64_t third = a.listen("feed");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
}

TEST(EventPayload, AcceptsAValidNameAndJsonAndGivesCompactJson) {
  struct Case {
    const char* payload;
    const char* compact;
  } cases[] = {
      {"null", "null"},
      {" { \"x\" : 1.5, \"y\": [ true ] } ", R"({"x":1.5,"y":[true]})"},
      {R"("밥")", R"("밥")"},
  };
  // Whitespace is dropped, while non-ASCII text comes back unchanged.
  for (const Case& c : cases) {
    auto payload = event_payload("cursor", c.payload);
    ASSERT_TRUE(payload) << c.payload;
    EXPECT_EQ(payload.value(), c.compact);
  }
}

TEST(EventPayload, RefusesABadNameOrAPayloadThatIsNotJson) {
  // Empty, spaced, punctuated, non-ASCII and quoted names are refused; the name in the delivery
  // test shows that ':', '/', '-' and '_' are allowed.
  for (const char* name : {"", "two words", "feed!", "é", "a\"b"}) {
    auto refused = event_payload(name, "null");
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message, std::string("invalid event name: ") + name);
  }
  for (const char* payload : {"", "undefined", "{", "null null", "'x'"}) {
    auto refused = event_payload("feed", payload);
    ASSERT_FALSE(refused) << payload;
    // Only the prefix is fixed; the JSON reader's own detail follows it.
    EXPECT_EQ(refused.error().message.rfind("event feed: the payload is not JSON: ", 0), 0u)
        << refused.error().message;
  }
}

TEST(DeliveryScript, HandsTheEventToTheBridgeWhenThePageHasOne) {
  // The && guard makes the script do nothing on a page without the bridge; the payload is inlined
  // unquoted.
  EXPECT_EQ(delivery_script("a:b/c-d_e", R"({"x":1})"),
            R"(window.__velmoHost && window.__velmoHost.__deliver("a:b/c-d_e", {"x":1}))");
}

}  // namespace
