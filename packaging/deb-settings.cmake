# The settings of the Debian package, as an initial cache:
#   cmake -S . -B build-package -G Ninja -C packaging/deb-settings.cmake
# A Release build without tests, whose programs use the distribution's shared
# C++ runtime (dpkg-shlibdeps then names libstdc++6 among the dependencies).
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_TESTING OFF CACHE BOOL "")
set(H4_STATIC_CXX_RUNTIME OFF CACHE BOOL "")
