// The bridge's JNI backend: the phone build's road from jni_android's wrappers to the
// activity's Java methods. Built against the JDK's JNI header; the desktop game does not link
// it (its test runs it in a JVM).
//
// At every call it takes the JNI environment and a new local reference to the activity from
// the framework's two accessors, looks the class and the method up, converts the arguments
// (texts as modified UTF-8), calls, converts the result and deletes every local reference it
// made before returning. Nothing is cached between calls.
//
//   jni_android::jni::set_accessors({get_env, "SDL_AndroidGetJNIEnv", get_activity,
//                                    "SDL_AndroidGetActivity"});
//   jni_android::set_backend(jni_android::jni::call);
// Main thread only.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <optional>
#include <string_view>

#include "all-phone/jni_android.h"

namespace jni_android::jni {

// The framework's accessors of the main thread's JNI environment and of the activity (a new
// local reference each time), with their names for the error lines.
struct Accessors {
  JNIEnv* (*env)() = nullptr;
  const char* env_name = "get_jni_env";
  jobject (*activity)() = nullptr;
  const char* activity_name = "get_activity";
};
void set_accessors(const Accessors& accessors);

// What a method lookup gives: the environment, the activity and its class (local references
// the caller deletes) and the method.
struct MethodRef {
  JNIEnv* env = nullptr;
  jobject activity = nullptr;
  jclass cls = nullptr;
  jmethodID id = nullptr;
};
// Nothing when a step fails; the failing step is logged as one error line naming the method
// and its signature, the pending exception cleared and the references taken deleted.
std::optional<MethodRef> jni_get_method(const char* name, const char* signature);
// Clears a pending exception (logged at debug level) and deletes every reference not null.
void jni_delete_refs(JNIEnv* env, std::initializer_list<jobject> refs);

// The backend for jni_android::set_backend.
std::optional<Arg> call(std::string_view name, std::string_view signature, const Args& args);

}  // namespace jni_android::jni
