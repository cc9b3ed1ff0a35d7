# The two everyday commands: `make run` and `make test`.
# Both install missing Debian packages first (only the missing ones), then
# configure and build incrementally with the CMake presets.

PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev \
            libbenchmark-dev qt6-base-dev libqscintilla2-qt6-dev libgl-dev fonts-dejavu-core \
            xvfb xauth
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-default test-asan test-tsan bench clean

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

test: test-default test-asan

test-default: deps build/default/build.ninja
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan: deps build/tsan/build.ninja
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The peers the speed workloads are compared with; installed only for `make bench`.
BENCH_PACKAGES := yabasic brandy bwbasic hyperfine

bench: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	PIN=$${PIN-1} ./bench/run.sh build/default/cli/orvale-run

clean:
	rm -rf build
