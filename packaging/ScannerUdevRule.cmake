# Writes the udev rule that lets the logged-in user use USB fingerprint scanners that give
# images, from the device list libfprint's package ships (its hwdb file), so that the rule
# follows that list:
#
#   cmake -DHWDB=<60-autosuspend-libfprint-2.hwdb> -DOUT=<rules file> -P ScannerUdevRule.cmake
#
# The hwdb names each device under "# Supported by libfprint driver <driver>" as
# "usb:v<vendor>p<product>*". Devices of image drivers get TAG+="uaccess"; match-on-chip
# drivers give no images and are left out; a driver in neither list is left out with a warning,
# so that a new driver is looked at rather than guessed.
cmake_minimum_required(VERSION 3.25)

set(image_drivers
  uru4000 upektc upektc_img aes1610 aes1660 aes2501 aes2550 aes2660 aes3500 aes4000 vcom5s
  nb1010 vfs101 vfs301 vfs5011 vfs0050 vfs7552 egis0570 etes603 elan elanspi upeksonly)
set(match_on_chip_drivers synaptics goodixmoc elanmoc fpcmoc upekts)

if(NOT HWDB OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DHWDB=<hwdb file> -DOUT=<rules file> -P ScannerUdevRule.cmake")
endif()
if(NOT EXISTS "${HWDB}")
  message(FATAL_ERROR "libfprint's device list ${HWDB} is missing")
endif()

file(STRINGS "${HWDB}" lines)
set(rules "")
set(count 0)
set(driver "")
foreach(line IN LISTS lines)
  if(line MATCHES "^# Supported by libfprint driver ([A-Za-z0-9_]+)")
    set(driver "${CMAKE_MATCH_1}")
    if(driver IN_LIST image_drivers)
      string(APPEND rules "\n# libfprint driver ${driver}\n")
    elseif(NOT driver IN_LIST match_on_chip_drivers)
      message(WARNING "libfprint driver ${driver} is neither an image driver nor a match-on-chip "
                      "one in ScannerUdevRule.cmake: its devices are left out")
    endif()
  elseif(line MATCHES "^#" OR line STREQUAL "")
    # Another section (the known unsupported devices, ...) or the end of one.
    if(NOT line MATCHES "^# Supported by")
      set(driver "")
    endif()
  elseif(driver IN_LIST image_drivers AND line MATCHES "^usb:v([0-9A-Fa-f]+)p([0-9A-Fa-f]+)\\*")
    string(TOLOWER "${CMAKE_MATCH_1}" vendor)
    string(TOLOWER "${CMAKE_MATCH_2}" product)
    string(APPEND rules "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${vendor}\", ATTR{idProduct}==\"${product}\", TAG+=\"uaccess\"\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no device of an image driver in ${HWDB}")
endif()

file(WRITE "${OUT}.tmp"
  "# Fingerprint scanners that give images: the user at the machine's seat may use them.\n"
  "# Generated from libfprint's device list (${count} devices); do not edit.\n${rules}")
file(RENAME "${OUT}.tmp" "${OUT}")
