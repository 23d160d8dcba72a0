// The console and the file system of the machine the program is built for:
// the one place that knows which implementation that is, so that the
// programs and the tests above this layer name neither.
#ifndef VASKO_PLATFORM_NATIVE_PLATFORM_H_
#define VASKO_PLATFORM_NATIVE_PLATFORM_H_

#if defined(_WIN32)
#include "platform/windows_platform.h"
#else
#include "platform/posix_platform.h"
#endif

namespace vasko {

#if defined(_WIN32)
using NativeConsole = WindowsConsole;
using NativeFileSystem = WindowsFileSystem;
#else
using NativeConsole = PosixConsole;
using NativeFileSystem = PosixFileSystem;
#endif

}  // namespace vasko

#endif  // VASKO_PLATFORM_NATIVE_PLATFORM_H_
