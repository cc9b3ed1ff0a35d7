# The two everyday commands: `make run` and `make test`.
# Both install missing Debian packages first (only the missing ones), then
# configure and build incrementally with the CMake presets.

PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev \
            libbenchmark-dev qt6-base-dev libqscintilla2-qt6-dev libgl-dev fonts-dejavu-core \
            fonts-liberation2 fonts-liberation libxcb1-dev xvfb xauth clang-format-14 \
            libyaml-cpp-dev libxml2-utils nlohmann-json3-dev unzip
# The window's faces come from fonts-liberation2 or fonts-liberation (the
# package takes either) and fonts-dejavu-core; both Liberation sets are
# installed so that the layout test can run with each.
# What builds and checks the Debian package: the manual pages' converter, the
# distribution's checkers, and the package tools. Installed for the targets
# that build the package (`make package`, and `make test`, which ends with it).
PACKAGE_TOOLS := scdoc lintian appstream desktop-file-utils dpkg-dev file
ifneq ($(filter test package,$(MAKECMDGOALS)),)
PACKAGES += $(PACKAGE_TOOLS)
endif
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)

CLANG_FORMAT := clang-format-14
# The C++ sources under the project's own folders, formatted by `make format`.
FORMAT_FILES = $(shell git ls-files -- '*.cpp' '*.h' | grep -E '^(interpreter|debugger|cli|runcontrol|window|editor|app|tests|bench|web)/')

.PHONY: all deps build run test format format-check test-default test-asan test-tsan test-fuzz fuzz bench bench-editor package clean \
        web-deps web run-web test-web bench-web vscode-deps vscode test-vscode

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build/%/build.ninja: | deps
	cmake --preset $*

build: deps build/default/build.ninja
	cmake --build --preset default -j $(JOBS)

run: build
	@./scripts/run-workbench.sh

# Formatting, then the whole suite, then the unit tests under ASan + UBSan, the widget and
# run-control tests under ThreadSanitizer, a short fuzzing smoke run, the browser version (the
# page in headless Chromium, the runner under node against the runner's protocol tests), and
# last the Debian package, built and checked as `make package` does.
test: format-check test-default test-asan test-tsan test-fuzz test-web test-vscode
	@$(MAKE) --no-print-directory package

format: deps
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

# Fails, naming the files, when a source file is not formatted; `make format` mends it.
format-check: deps
	@bad=$$(for f in $(FORMAT_FILES); do $(CLANG_FORMAT) $$f | cmp -s - $$f || echo $$f; done); \
	if [ -n "$$bad" ]; then echo "Not formatted (run 'make format'):" $$bad; exit 1; fi

test-default: deps build/default/build.ninja
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The threaded parts under ThreadSanitizer: the window and the run control, and
# orvale-run --dap (its reader, session and pass threads) driven by its DAP test.
test-tsan: deps build/tsan/build.ninja vscode-deps
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS) -R '^(window|runcontrol)'
	cd $(VSCODE_DIR) && ORVALE_RUN=$(CURDIR)/build/tsan/cli/orvale-run TSAN_OPTIONS=halt_on_error=1 \
	  node --test test/dap.test.mjs

# The whole suite under ThreadSanitizer, not just the threaded parts.
test-tsan-all: deps build/tsan/build.ninja
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The peers the speed workloads are compared with; installed only for `make bench`.
BENCH_PACKAGES := yabasic brandy bwbasic hyperfine

# libFuzzer targets (tests/fuzz): each first replays its regression inputs,
# then fuzzes from its seeds for a fixed time. `make test` runs them briefly;
# `make fuzz` runs them for FUZZ_SECONDS each. New inputs go to
# build/fuzz/corpus/<target>, logs to build/fuzz/logs.
FUZZ_TARGETS := interpreter highlighter int_text console
FUZZ_SMOKE_SECONDS ?= 8
FUZZ_SECONDS ?= 1800
FUZZ_DIR := build/fuzz/tests/fuzz

define fuzz-run
	cmake --build --preset fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@mkdir -p build/fuzz/logs
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t; \
	  regs=$$(find tests/fuzz/regressions/$$t -type f ! -name '.*' 2>/dev/null || true); \
	  if [ -n "$$regs" ]; then echo "fuzz_$$t: regression inputs"; $(FUZZ_DIR)/fuzz_$$t $$regs; fi; \
	  extra=; seeds=tests/fuzz/seeds/$$t; \
	  [ $$t != interpreter ] || { extra="-max_len=12000 -dict=tests/fuzz/interpreter.dict"; seeds="$$seeds examples"; }; \
	  echo "fuzz_$$t: $(1) s"; \
	  $(FUZZ_DIR)/fuzz_$$t $$extra -max_total_time=$(1) -timeout=20 -print_final_stats=1 \
	    build/fuzz/corpus/$$t $$seeds > build/fuzz/logs/$$t.log 2>&1 \
	    || { tail -n 40 build/fuzz/logs/$$t.log; exit 1; }; \
	  grep -E 'DONE|stat::number_of_executed_units' build/fuzz/logs/$$t.log || true; \
	done
endef

test-fuzz: deps build/fuzz/build.ninja
	$(call fuzz-run,$(FUZZ_SMOKE_SECONDS))

fuzz: deps build/fuzz/build.ninja
	$(call fuzz-run,$(FUZZ_SECONDS))

bench: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	PIN=$${PIN-1} ./bench/run.sh build/default/cli/orvale-run
	@$(MAKE) --no-print-directory bench-web

# The browser version: the interpreter and the highlighter's scanner compiled to WebAssembly
# with Debian's emscripten, the page bundled from web/ (npm packages pinned by
# web/package-lock.json), tested in Debian's chromium. `make web` builds the site into
# build/web/ and the runner under node into web/dist/orvale-run.mjs.
WEB_PACKAGES := emscripten chromium
WEB_PORT ?= 8080
WEB_INPUTS = $(shell git ls-files -- web interpreter debugger editor cli bench/web examples | grep -v -e '^web/tests/')

web-deps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(WEB_PACKAGES)"
	@command -v node >/dev/null && command -v npm >/dev/null || \
	  $(MAKE) --no-print-directory deps PACKAGES="nodejs npm"
	@[ web/node_modules/.package-lock.json -nt web/package-lock.json ] || \
	  (cd web && npm ci --no-audit --no-fund)

build/web/.built: $(WEB_INPUTS) | web-deps
	./web/build.sh build/web
	@touch $@

web: web-deps build/web/.built

run-web: web
	node web/serve.mjs build/web $(WEB_PORT)

test-web: web build/default/build.ninja
	cmake --build --preset default -j $(JOBS) --target runner_tests
	ORVALE_RUN_UNDER_TEST=$(CURDIR)/web/dist/orvale-run.mjs ORVALE_RUN_WITHOUT_FIFOS=1 \
	  build/default/tests/cli/runner_tests --gtest_filter='Runner.*'
	cd web && node --test tests/

# The editor extension (editors/vscode): its npm tools (the packaging tool, the
# editor's TextMate engine, the DAP test client), its .vsix package, checked
# as the editor reads it, and its tests: the grammar against the workbench's
# highlighter, and orvale-run --dap driven as an editor drives it. No install
# script runs: they only set up signing and the publisher's key store, which
# packaging does not use, and would try to download binaries.
VSCODE_DIR := editors/vscode

vscode-deps: deps
	@command -v node >/dev/null && command -v npm >/dev/null || \
	  $(MAKE) --no-print-directory deps PACKAGES="nodejs npm"
	@[ $(VSCODE_DIR)/node_modules/.package-lock.json -nt $(VSCODE_DIR)/package-lock.json ] || \
	  (cd $(VSCODE_DIR) && npm ci --ignore-scripts --no-audit --no-fund)

vscode: vscode-deps
	@mkdir -p build/vscode
	@version=$$(node -p "require('./$(VSCODE_DIR)/package.json').version") && \
	  (cd $(VSCODE_DIR) && npx vsce package --allow-missing-repository \
	    -o ../../build/vscode/orvale-basic-$$version.vsix) && \
	  ./scripts/check-vsix.sh build/vscode/orvale-basic-$$version.vsix

test-vscode: vscode build/default/build.ninja
	cmake --build --preset default -j $(JOBS) --target orvale-run scanner_tokens
	cd $(VSCODE_DIR) && node --test test/

# The interpreter's in-process time in WebAssembly (under node) against native,
# then the page under load in headless Chromium with both cores kept busy
# (bench/web/page.mjs): a lamp loop without DELAY for LAMP_SECONDS (60) with
# the renderer's peak memory and Stop's latency, an endless PRINT loop with
# the longest frame and Stop's latency over 20 presses. Before them
# (bench/web/load.mjs) the page's weight and its time to interactive under 4x
# CPU throttling and Fast 3G, written into the README's figures for the page.
bench-web: web build/default/build.ninja
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target inprocess_bench
	PIN=$${PIN-1} ./bench/web/run.sh build/default/bench/web/inprocess_bench build/web-wasm/bench.cjs
	status=0; node bench/web/load.mjs build/web --readme README.md || status=1; \
	  node bench/web/page.mjs build/web || status=1; exit $$status

# The workbench under load in the real window (offscreen): the workloads with
# F9 against orvale-run, the event loop's lateness, Stop's latency, a console
# of a million lines. WB_ARGS go to the program (e.g. WB_ARGS="--endless 180");
# PIN=1 runs it under taskset -c 1 (window and interpreter then share a CPU).
bench-workbench: deps build/default/build.ninja
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target workbench_bench orvale-run
	QT_QPA_PLATFORM=offscreen $${PIN:+taskset -c $$PIN} build/default/bench/workbench/workbench_bench $(WB_ARGS)

# Typing into a 400,000-line program in the window (offscreen): the time
# from a key to its character on screen, and a Run cycle of that text.
# EB_ARGS go to the program (e.g. EB_ARGS="--lines 100000 --keys 20").
bench-editor: deps build/default/build.ninja
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target editor_bench
	QT_QPA_PLATFORM=offscreen build/default/bench/editor/editor_bench $(EB_ARGS)

# A Debian package of the workbench and the runner, in build/default, then its check:
# lintian, appstreamcli, desktop-file-validate, and the unpacked runner run.
# A build configured before scdoc was installed is configured again to find it.
package: deps build/default/build.ninja
	@grep -q '^SCDOC_EXECUTABLE:FILEPATH=/' build/default/CMakeCache.txt || cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)
	rm -f build/default/orvale_*.deb
	cd build/default && cpack -G DEB
	./scripts/check-package.sh build/default/orvale_*.deb

clean:
	rm -rf build
