// The bridge's JNI backend in a real JVM (-Xcheck:jni), calling the Java activity class the
// build compiles (tests/jni/TestActivity.java).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "all-phone/jni_android.h"
#include "all-phone/jni_android_jni.h"

namespace jni = jni_android;

namespace {

JavaVM* vm = nullptr;
jobject activity_global = nullptr;
// What the JVM prints (its -Xcheck:jni warnings).
std::string& jvm_output() {
  static std::string s;
  return s;
}

jint JNICALL capture(FILE*, const char* format, va_list args) {
  char buf[1024];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  jvm_output() += buf;
  return n;
}

JNIEnv* get_env() {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return nullptr;
  return env;
}
jobject get_activity() {
  return get_env()->NewLocalRef(activity_global);
}
jobject no_activity() {
  return nullptr;
}

class Jvm : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* classes = std::getenv("VH_TEST_JAVA_CLASSES");
    ASSERT_TRUE(classes) << "VH_TEST_JAVA_CLASSES names the compiled test activity";
    std::string cp = std::string("-Djava.class.path=") + classes;
    JavaVMOption options[] = {
        {const_cast<char*>(cp.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&capture)},
        {const_cast<char*>("-Xint"), nullptr},
    };
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_8;
    init.nOptions = sizeof options / sizeof options[0];
    init.options = options;
    init.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &init), JNI_OK);
    jclass cls = env->FindClass("TestActivity");
    ASSERT_TRUE(cls);
    jobject obj = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    ASSERT_TRUE(obj);
    activity_global = env->NewGlobalRef(obj);
    env->DeleteLocalRef(obj);
    env->DeleteLocalRef(cls);
  }
  // The JVM stays: a JVM cannot be created twice in one process.
};

class JniBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    jni::jni::set_accessors({get_env, "get_jni_env", get_activity, "get_activity"});
    jni::set_backend(jni::jni::call);
    jni::logger().level = zcore::log::DEBUG_LEVEL;
    jni::logger().print_fn = [this](const std::string& line) { lines.push_back(line); };
  }
  void TearDown() override {
    jni::set_backend(nullptr);
    jni::logger().print_fn = nullptr;
    jni::logger().level = zcore::log::ERROR_LEVEL;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("ERROR") != std::string::npos) out.push_back(l);
    return out;
  }
  std::vector<std::string> lines;
};

TEST_F(JniBackend, ResultsOfEachKindAndArgumentsConverted) {
  EXPECT_EQ(jni::get_system_property("API_LEVEL"), "prop:API_LEVEL");
  EXPECT_EQ(jni::get_system_property(std::nullopt), "prop:");
  EXPECT_EQ(jni::get_system_property("NULL"), std::nullopt);
  EXPECT_EQ(jni::get_request_status(5), 0);
  EXPECT_EQ(jni::init_service(1), 1);
  EXPECT_EQ(jni::init_service(2), 0);
  EXPECT_EQ(jni::create_request_sync_slots(1, {3, 0, 7}), 307);
  EXPECT_EQ(jni::create_request_push_slot(1, 3, "n", 1, "data"), 20);  // slot 3 is 2, no overwrite
  EXPECT_EQ(jni::create_request_push_slot(1, 1, "n", 1, "data", true), 1);
  EXPECT_EQ(jni::get_formatted_currency(990000), "USD 990000");
  EXPECT_TRUE(jni::has_video_ad(12, "rewarded"));
  EXPECT_FALSE(jni::has_video_ad(12, "banner"));
  // Bodies come back whole: empty, and holding zero bytes; a null array is nil.
  EXPECT_EQ(jni::get_https_response_data(80, 1), std::string());
  EXPECT_EQ(jni::get_https_response_data(80, 2), std::string("\0A\0\0", 4));
  EXPECT_EQ(jni::get_https_response_data(80, 0), std::nullopt);
  EXPECT_TRUE(errors().empty());
}

// Texts cross as modified UTF-8: a character beyond the Basic Multilingual Plane and a NUL reach
// Java as the characters they are and come back unchanged.
TEST_F(JniBackend, AnEmojiAndANulCrossBothWays) {
  const std::string text = std::string("a\0b \xF0\x9F\x8E\x89", 8);
  jni::set_service_param("k", text);
  EXPECT_EQ(jni::get_remote_config_keys(50), "cp=5,units=6");
  EXPECT_EQ(jni::get_remote_config_string(50, "k"), text);
  EXPECT_EQ(jni::get_system_property("EMOJI"), "go \xF0\x9F\x8E\x89!");
  jni::create_request_push_slot(1, 3, "slot", 1, "{name=\"\xF0\x9F\x98\x80\"}");
  EXPECT_EQ(jni::get_cached_slot(1, 3), "{name=\"\xF0\x9F\x98\x80\"}");
  EXPECT_TRUE(errors().empty());
}

TEST_F(JniBackend, AMissingMethodAThrowingOneAndNoActivityGiveTheirFailureValues) {
  EXPECT_EQ(jni::get_deep_link(90), std::nullopt);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("error in GetMethodID for method:getDeepLink (I)Ljava/lang/String;"),
            std::string::npos)
      << errors()[0];
  EXPECT_EQ(jni::get_deep_link_epoch(90), 0);
  EXPECT_EQ(jni::create_request_do_signin(1), -1);
  EXPECT_FALSE(jni::has_more_games(71));
  EXPECT_EQ(errors().size(), 4u);

  lines.clear();
  EXPECT_EQ(jni::get_request_status(666), -1);
  jni::crashlytics_crash_test();
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("cleaning up pending exceptions") != std::string::npos;
                          }),
            2);
  EXPECT_EQ(jni::get_request_status(5), 0);  // the activity goes on

  jni::jni::set_accessors({get_env, "get_jni_env", no_activity, "get_activity"});
  lines.clear();
  EXPECT_EQ(jni::get_request_status(5), -1);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("error in get_activity() for method:getRequestStatus (I)I"),
            std::string::npos);
}

// Every reference a call makes is deleted before it returns: -Xcheck:jni warns as soon as the
// main thread holds more local references than its capacity, which a leak of one per call
// passes within a few calls.
TEST_F(JniBackend, TenThousandCallsLeaveNoLocalReference) {
  jvm_output().clear();
  for (int i = 0; i < 10000; ++i) {
    jni::get_system_property("EMOJI");
    jni::create_request_sync_slots(1, {1, 2, 3});
    jni::get_https_response_data(80, 2);
    jni::get_request_status(666);
    jni::get_deep_link(90);
  }
  EXPECT_EQ(jvm_output().find("local refs"), std::string::npos) << jvm_output().substr(0, 400);
  // The check itself: references left behind are reported.
  JNIEnv* env = get_env();
  for (int i = 0; i < 40; ++i) env->NewStringUTF("leak");
  env->GetVersion();
  EXPECT_NE(jvm_output().find("local refs"), std::string::npos)
      << "the JVM did not report leaked local references: " << jvm_output().substr(0, 400);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Jvm);
  return RUN_ALL_TESTS();
}
