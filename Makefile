# The two commands a new user needs:
#   make run    builds the editor and starts it on the demo directory
#   make test   installs missing Debian packages, builds, runs every test,
#               then builds and runs every test again under ASan + UBSan,
#               and runs every fuzz target for a few seconds (what CI runs)
# and the quick loop for day-to-day work:
#   make check  one ordinary build and the tests without those labelled
#               `slow` (end-to-end runs in a pseudo-terminal, fault injection)
#   make format   formats every C++ file with clang-format (.clang-format);
#               `make test` fails on a file it would change
#   make screens  rewrites the stored screens of the product menu
#               (tests/screens/expected) after a deliberate change to its look
# and for installing:
#   make install PREFIX=DIR   the programs, manual pages, menu and demo samples
#                             under DIR (default /usr/local)
BUILD      := build
ASAN_BUILD := build-asan
JOBS       ?= 2
DEB_PACKAGES := cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev \
                libbenchmark-dev libvterm-dev ncurses-term netpbm clang libclang-rt-dev \
                nlohmann-json3-dev scdoc mandoc groff-base man-db clang-format \
                imagemagick
PREFIX     ?= /usr/local
FUZZ_BUILD   := build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test check deps build build-editor build-asan bench fuzz fuzz-build fuzz-smoke clean install screens \
        format format-check

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages. Run:  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROJECT_WERROR=ON \
	  -DPROJECT_SANITIZE=ON -DPROJECT_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The sanitizer run comes last, so the final lines are ctest's summary.
test: format-check build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every C++ file git knows, as clang-format writes it.
FORMATTED = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || \
              find platform klavonex tintra veldrin tests fuzz bench demo -name '*.cpp' -o -name '*.h')

format: deps
	clang-format -i $(FORMATTED)

format-check: deps
	@clang-format --dry-run --Werror $(FORMATTED) || \
	  { echo "Files above are not formatted: run 'make format'."; exit 1; }

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE slow

# Draws every stored screen again and writes it over the stored one; review
# the change with `git diff tests/screens`.
screens: build
	KLAVONEX_REWRITE_SCREENS=1 $(BUILD)/tests/screens/screens_test --gtest_brief=1

# Only what `make run` starts: the editor and the demo maker, not the tests.
build-editor: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS) --target klavonex make_demo

run: build-editor
	@if [ ! -x $(BUILD)/klavonex/klavonex ]; then echo "The editor is not built yet."; exit 1; fi
	$(BUILD)/demo/make_demo demo
	cd demo && ../$(BUILD)/klavonex/klavonex

# Runs every benchmark even when one fails; fails when any did.
bench: build
	@status=0; \
	for b in $$(find $(BUILD)/bench -name '*_bench' -type f -perm -u+x | sort); do \
	  "$$b" || { echo "$$b failed"; status=1; }; \
	done; \
	for s in bench/*.sh; do bash "$$s" $(BUILD) || { echo "$$s failed"; status=1; }; done; \
	exit $$status

# The fuzz targets: one per fuzz/<name>_fuzz.cpp.
FUZZ_TARGETS := $(sort $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp))))
FUZZ_SMOKE_SECONDS := 20

# Builds the fuzz targets, and only them, with the machine's clang, ASan and UBSan.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPROJECT_FUZZ=ON -DPROJECT_TESTS=OFF -DPROJECT_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

# Runs every fuzz target for $(1) seconds, from its seeds and kept findings;
# new inputs go to $(FUZZ_BUILD)/corpus/<name>, a crashing one to $(FUZZ_BUILD)/.
# With $(2) set, each run's output goes to $(FUZZ_BUILD)/<name>.log and only
# its figures are shown, its rate among them (the whole log when it fails).
define run-fuzz-targets
	@for target in $(FUZZ_TARGETS); do \
	  name=$${target%_fuzz}; log=$(CURDIR)/$(FUZZ_BUILD)/$$name.log; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "== $$name ($(1) s)"; \
	  $(FUZZ_BUILD)/fuzz/$$target -max_total_time=$(1) -print_final_stats=1 \
	    -artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/ $(CURDIR)/$(FUZZ_BUILD)/corpus/$$name \
	    $(CURDIR)/fuzz/corpus/$$name $(CURDIR)/fuzz/regressions/$$name \
	    $(if $(2),>$$log 2>&1) \
	  || { $(if $(2),tail -n 60 $$log;) echo "$$name: finding above, input in $(FUZZ_BUILD)/"; exit 1; }; \
	  $(if $(2),awk -f $(CURDIR)/fuzz/rate.awk $$log;) \
	done
endef

fuzz: fuzz-build
	$(call run-fuzz-targets,$(FUZZ_SECONDS))

# A short run of every target; the last step of `make test`.
fuzz-smoke: fuzz-build
	$(call run-fuzz-targets,$(FUZZ_SMOKE_SECONDS),quiet)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
