#include <gtest/gtest.h>

#include "shell/gtk/store_twin.h"

namespace velmo::shell::gtk {
namespace {

TEST(StoreTwin, SwitchReadsAutoOnOffAndFlagsAnythingElse) {
  struct Case {
    const char* value;
    TwinSwitch want;
  };
  for (const Case& c : {Case{nullptr, TwinSwitch::Auto}, Case{"", TwinSwitch::Auto},
                        Case{"auto", TwinSwitch::Auto}, Case{"on", TwinSwitch::On},
                        Case{"off", TwinSwitch::Off}, Case{"0", TwinSwitch::Unknown},
                        Case{"OFF", TwinSwitch::Unknown}, Case{"off ", TwinSwitch::Unknown}})
    EXPECT_EQ(read_twin_switch(c.value), c.want) << (c.value ? c.value : "(unset)");
}

TEST(StoreTwin, CheckedOnlyOnTheMeasuredRelease) {
  EXPECT_TRUE(twin_checked_on(2, 50));
  EXPECT_FALSE(twin_checked_on(2, 48));
  EXPECT_FALSE(twin_checked_on(2, 52));
  EXPECT_FALSE(twin_checked_on(3, 50));
}

TEST(StoreTwin, WitnessMissesOnlyADrawAfterAnUpdateThatSetNoStore) {
  int a = 0, b = 0;
  PaintWitness w;
  EXPECT_FALSE(w.end()) << "no draw begun";

  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.store_source(&a);
  EXPECT_FALSE(w.end()) << "painted through the store";

  EXPECT_FALSE(w.begin(&a));
  EXPECT_FALSE(w.end()) << "no update since the last draw: not judged";

  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.store_source(&b);
  EXPECT_TRUE(w.end()) << "the store went to another context";
  EXPECT_FALSE(w.end()) << "a draw is judged once";

  w.updated();
  w.store_source(&a);
  EXPECT_FALSE(w.begin(&a));
  EXPECT_TRUE(w.end()) << "a source set between draws counts for none";
}

TEST(StoreTwin, ADrawLeftOpenIsJudgedWhenTheNextBegins) {
  int a = 0;
  PaintWitness w;
  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.updated();
  EXPECT_TRUE(w.begin(&a)) << "the last draw never ended and set no store";
  w.store_source(&a);
  EXPECT_FALSE(w.begin(&a)) << "the second draw set the store";
}

}  // namespace
}  // namespace velmo::shell::gtk
