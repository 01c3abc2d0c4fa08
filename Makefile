# ZELVO Light — build, run and test from a fresh Debian machine.
# `make run` and `make test` install what is missing first.

SHELL := /bin/bash
JOBS  ?= $(shell nproc)
WEB   := $(CURDIR)/web
NATIVE_DIR  := build/native
WINDOWS_DIR := build/windows
ASAN_DIR    := build/asan
FUZZ_DIR    := build/fuzz
PACKAGE_DIR := build/package
ICON_DIR    := $(CURDIR)/build/icons
DIST_DIR    := dist
# The Node that tools/install-deps.sh fetches where the system's own is too old.
export PATH := $(CURDIR)/build/node/node_modules/.bin:$(PATH)

.PHONY: all deps build client icons native windows package run test test-unit test-launcher \
        test-windows test-e2e test-fuzz test-asan test-package lint lint-js lint-cpp bench screenshots clean

all: build

deps:
	@./tools/install-deps.sh

# --- build -----------------------------------------------------------------
client:
	node client/tools/build.mjs --out $(WEB)

# The desktop icon set: the Windows icon's frames and the Linux menu's icons.
icons:
	node client/tools/icons.mjs --out $(ICON_DIR)

native: client
	cmake -S launcher -B $(NATIVE_DIR) -DCMAKE_BUILD_TYPE=Release -DZELVO_WEB_DIR=$(WEB) >/dev/null
	cmake --build $(NATIVE_DIR) -j $(JOBS)

windows: client icons
	cmake -S launcher -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=Release -DZELVO_WEB_DIR=$(WEB) -DZELVO_ICON_DIR=$(ICON_DIR) \
	      -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/launcher/cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

build: native windows

# The Windows installer and the Debian package, into dist/.
package: deps client icons windows
	./packaging/build.sh $(WEB) $(WINDOWS_DIR) $(ICON_DIR) $(DIST_DIR) $(PACKAGE_DIR)

# --- run -------------------------------------------------------------------
run: deps native
	./$(NATIVE_DIR)/zelvo-light

# --- tests -----------------------------------------------------------------
test: deps build
	$(MAKE) test-unit test-launcher test-windows test-e2e test-asan test-fuzz test-package

test-unit:
	node --test client/test/unit/*.test.js

# Launcher unit tests and the end-to-end runs of the native binary (port 38421, serial).
test-launcher:
	cd $(NATIVE_DIR) && ctest --output-on-failure

# The .exe's unit tests and its end-to-end run under Wine, when Wine is installed.
test-windows:
	@if command -v wine >/dev/null; then ./launcher/tests/wine/run-ctest.sh $(WINDOWS_DIR); \
	 else echo "wine not installed: Windows tests skipped"; fi

# The page in real Chromium against the real launcher binary.
test-e2e:
	ZELVO_LAUNCHER=$(CURDIR)/$(NATIVE_DIR)/zelvo-light node --test --test-concurrency=1 client/test/e2e/*.test.mjs

test-asan:
	CC=clang CXX=clang++ cmake -S launcher -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DZELVO_WEB_DIR=$(WEB) \
	      -DZELVO_SANITIZE=ON -DZELVO_UNIT_ONLY=ON >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure

# The Debian package installed into a throwaway root (into this machine, as root or with
# sudo, only with CI=true), and the installer under Wine when Wine is installed; both start
# the installed program on port 38421.
test-package: package
	./packaging/tests/deb.sh $(DIST_DIR) $(WEB)
	@if command -v wine >/dev/null; then ./packaging/tests/windows.sh $(DIST_DIR) $(WINDOWS_DIR) $(WEB) $(PACKAGE_DIR); \
	 else echo "wine not installed: installer tests skipped"; fi

FUZZ_SECONDS ?= 60
test-fuzz:
	CC=clang CXX=clang++ cmake -S launcher -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DZELVO_WEB_DIR=$(WEB) \
	      -DZELVO_FUZZ=ON -DZELVO_UNIT_ONLY=ON >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_request
	./launcher/tests/fuzz/run.sh $(FUZZ_DIR)/fuzz_request $(FUZZ_SECONDS)

# --- lint --------------------------------------------------------------------
lint: lint-js lint-cpp

# The page, its tests, tools and benchmarks (eslint.config.js says what is checked).
lint-js:
	node_modules/.bin/eslint .

# The launcher's C++ against the repository's .clang-format, once there is one.
lint-cpp:
	@if [ -f .clang-format ]; then \
	  find launcher/src launcher/tests -name '*.cpp' -o -name '*.h' -o -name '*.hpp' | sort \
	    | xargs clang-format --dry-run --Werror && echo "clang-format: launcher sources formatted"; \
	 else echo "no .clang-format: C++ format check skipped"; fi

# --- measurements ----------------------------------------------------------
bench: deps build
	./bench/run.sh

screenshots: deps native
	ZELVO_LAUNCHER=$(CURDIR)/$(NATIVE_DIR)/zelvo-light node client/tools/screenshots.mjs

clean:
	rm -rf build web $(DIST_DIR)
