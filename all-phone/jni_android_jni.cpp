/*
 * Runs one activity method call from start to end. call gets a MethodRef from jni_get_method,
 * fills one jvalue per argument, picks the JNI call by the return part of the signature and gives
 * its local references back. The accessors are the state kept between calls; until they are set,
 * the look-up fails with an error line. A Java exception is cleared before control returns to the
 * caller, who sees it as an empty result.
 */
#include "all-phone/jni_android_jni.h"

#include <string>
#include <vector>

#include "all-phone/jni_android_text.h"

namespace jni_android::jni {

namespace {

Accessors& accessors() {
  static Accessors a;
  return a;
}

// The result kind: the signature's part after ')'.
std::string_view return_kind(std::string_view signature) {
  // "(ILjava/lang/String;)Z" gives "Z". A signature without ')' gives an empty kind, which matches
  // no branch in call and so ends in its error line.
  auto close = signature.find(')');
  return close == std::string_view::npos ? std::string_view() : signature.substr(close + 1);
}

void delete_ref(JNIEnv* env, jobject ref) {
  if (ref) env->DeleteLocalRef(ref);
}

std::string read_text(JNIEnv* env, jstring s) {
  // A null here leaves an exception pending, so the empty text returned is dropped by the
  // exception check at the end of call.
  const char* chars = env->GetStringUTFChars(s, nullptr);
  if (!chars) return std::string();
  std::string out = from_modified_utf8(chars);
  env->ReleaseStringUTFChars(s, chars);
  return out;
}

}  // namespace

void set_accessors(const Accessors& a) {
  accessors() = a;
}

std::optional<MethodRef> jni_get_method(const char* name, const char* signature) {
  const Accessors& acc = accessors();
  MethodRef m;
  m.env = acc.env ? acc.env() : nullptr;
  if (!m.env || !m.env->functions) {
    logger().error("error in %s() for method:%s %s", acc.env_name, name, signature);
    return std::nullopt;
  }
  JNIEnv* env = m.env;
  m.activity = acc.activity ? acc.activity() : nullptr;
  if (!m.activity) {
    logger().error("error in %s() for method:%s %s", acc.activity_name, name, signature);
    if (env->ExceptionCheck()) env->ExceptionClear();
    return std::nullopt;
  }
  // Captures m by reference, so it deletes what has been taken by the time it runs; a class still
  // null is skipped. The exception must go, or it would still be pending at the next JNI call.
  auto failed = [&](const char* step) {
    logger().error("error in %s for method:%s %s", step, name, signature);
    env->ExceptionClear();
    delete_ref(env, m.cls);
    delete_ref(env, m.activity);
    return std::nullopt;
  };
  m.cls = env->GetObjectClass(m.activity);
  if (!m.cls || env->ExceptionCheck()) return failed("GetObjectClass()");
  // A method the activity lacks raises NoSuchMethodError.
  m.id = env->GetMethodID(m.cls, name, signature);
  // Each look-up step is checked before the next, because JNI forbids most calls while an
  // exception is pending.
  if (!m.id || env->ExceptionCheck()) return failed("GetMethodID");
  return m;
}

void jni_delete_refs(JNIEnv* env, std::initializer_list<jobject> refs) {
  if (!env || !env->functions) return;
  if (env->ExceptionCheck()) {
    logger().debug("cleaning up pending exceptions");
    env->ExceptionClear();
  }
  for (jobject r : refs) delete_ref(env, r);
}

std::optional<Arg> call(std::string_view name_view, std::string_view signature_view,
                        const Args& args) {
  // A string_view need not end in a zero byte, and JNI wants C strings, hence the copies.
  const std::string name(name_view), signature(signature_view);
  auto m = jni_get_method(name.c_str(), signature.c_str());
  if (!m) return std::nullopt;
  JNIEnv* env = m->env;

  // The arguments; the references made for them are deleted after the call.
  std::vector<jvalue> values(args.size());
  std::vector<jobject> made;
  bool args_ok = true;
  for (size_t i = 0; i < args.size() && args_ok; ++i) {
    jvalue& v = values[i];
    // Zeroes the widest member first, so a narrower value leaves no stray bytes in the slot.
    v.j = 0;
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, int>) {
            v.i = jint(a);
          } else if constexpr (std::is_same_v<T, double>) {
            v.d = jdouble(a);
          } else if constexpr (std::is_same_v<T, bool>) {
            v.z = a ? JNI_TRUE : JNI_FALSE;
          } else if constexpr (std::is_same_v<T, std::string>) {
            jstring s = env->NewStringUTF(to_modified_utf8(a).c_str());
            // A failed allocation is stored as null too, which delete_ref skips. It also ends the
            // loop through args_ok, as its exception is pending.
            made.push_back(s);
            v.l = s;
            args_ok = s != nullptr;
          } else if constexpr (std::is_same_v<T, std::vector<int>>) {
            jintArray arr = env->NewIntArray(jsize(a.size()));
            made.push_back(arr);
            v.l = arr;
            args_ok = arr != nullptr;
            if (arr && !a.empty()) {
              std::vector<jint> ints(a.begin(), a.end());
              env->SetIntArrayRegion(arr, 0, jsize(ints.size()), ints.data());
            }
          } else if constexpr (std::is_same_v<T, platform::phone_bridge::Bytes>) {
            jbyteArray arr = env->NewByteArray(jsize(a.data.size()));
            made.push_back(arr);
            v.l = arr;
            args_ok = arr != nullptr;
            if (arr && !a.data.empty())
              env->SetByteArrayRegion(arr, 0, jsize(a.data.size()),
                                      reinterpret_cast<const jbyte*>(a.data.data()));
          } else {
            v.l = nullptr;  // a null string
          }
        },
        args[i]);
  }

  std::optional<Arg> result;
  jobject object = nullptr;
  const std::string_view kind = return_kind(signature);
  // With an argument missing the method is not called at all, and result stays empty.
  if (args_ok && !env->ExceptionCheck()) {
    const jvalue* a = values.data();
    if (kind == "V") {
      env->CallVoidMethodA(m->activity, m->id, a);
      result = platform::phone_bridge::Null{};
    } else if (kind == "I") {
      result = int(env->CallIntMethodA(m->activity, m->id, a));
    } else if (kind == "Z") {
      result = env->CallBooleanMethodA(m->activity, m->id, a) == JNI_TRUE;
    } else if (kind == "D") {
      result = double(env->CallDoubleMethodA(m->activity, m->id, a));
    } else if (kind == "Ljava/lang/String;" || kind == "[B") {
      object = env->CallObjectMethodA(m->activity, m->id, a);
      // Tested before object is used, since its value means nothing after a throw.
      if (!env->ExceptionCheck()) {
        if (!object) {
          result = platform::phone_bridge::Null{};
        } else if (kind == "[B") {
          auto arr = static_cast<jbyteArray>(object);
          jsize n = env->GetArrayLength(arr);
          jbyte* bytes = env->GetByteArrayElements(arr, nullptr);
          if (bytes) {
            result = platform::phone_bridge::Bytes{
                std::string(reinterpret_cast<const char*>(bytes), size_t(n))};
            // The bytes were only read, so JNI_ABORT frees the buffer without copying it back into
            // the Java array.
            env->ReleaseByteArrayElements(arr, bytes, JNI_ABORT);
          }
        } else {
          result = read_text(env, static_cast<jstring>(object));
        }
      }
    } else {
      logger().error("method %s %s: a result kind the bridge does not read", name, signature);
    }
    // What a method that threw gives is undefined: its failure value instead.
    if (env->ExceptionCheck()) result.reset();
  }

  // This clears the exception, so it has to come after the check above that turns a throw into an
  // empty result. The argument references can then be deleted directly.
  jni_delete_refs(env, {object, m->activity, m->cls});
  for (jobject r : made) delete_ref(env, r);
  logger().paranoid("jnia call ok");
  return result;
}

}  // namespace jni_android::jni
