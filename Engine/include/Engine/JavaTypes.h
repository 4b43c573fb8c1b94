#pragma once

#include <cstdint>

namespace Engine {

// The Java VM's handles as seen above Engine: opaque pointers with the same
// layout as the VM's own, so that a Java native can be defined with them
// and code outside Engine never needs the platform header.
//
//   extern "C" void Java_org_orvantix_cpp_AppActivity_OnRequestMail(
//       Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject text);
//
// Only Engine turns them back into the VM's types.
struct JavaEnvHandle;
struct JavaObjectHandle;
struct JavaVMHandle;

using JavaEnv = JavaEnvHandle*;       // JNIEnv*
using JavaObject = JavaObjectHandle*; // jobject: also jclass, jstring and arrays
using JavaVMPointer = JavaVMHandle*;  // JavaVM*
using JavaBool = std::uint8_t;        // jboolean
using JavaInt = std::int32_t;         // jint

} // namespace Engine
