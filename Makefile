# Two commands: `make run` and `make test`. Both install what is missing first.
# `make install` puts the program in PREFIX (~/.local, or /usr/local as root);
# `make uninstall` removes what the last install from this build put there.
# `make package` builds the Debian package $(BUILD)/tessaloop_VERSION_amd64.deb.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
PREFIX ?= $(if $(filter 0,$(shell id -u)),/usr/local,$(HOME)/.local)

.PHONY: all deps configure build run test test-sanitize bench clean install uninstall package

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/tessaloop

# -noreset: Xvfb otherwise resets whenever its last client leaves, and a
# program that connects during the reset cannot open the display (the tests
# that start the real program between their own short connections saw it).
test: build
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j$(JOBS)

# The same tests on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Every report fails its test: ASan and UBSan end the process at the first one,
# LeakSanitizer makes the exit code non-zero (full stacks, so the suppressions
# can name the library a leak comes from). Leaks inside the system's
# libraries (not ours to mend) are listed in tests/sanitizer/leaks.supp.
# No strict string checks: they report libxkbcommon-x11's bounded strndup
# (legal) at every window's start.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/leaks.supp:print_suppressions=0

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOOP_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j$(JOBS)

bench: build
	cmake --build $(BUILD) --target bench -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)

# cmake's own manifest is rewritten by every install (the tests install into
# a temporary prefix), so the list of what `make install` put in place is kept
# apart.
INSTALLED = $(BUILD)/installed-files.txt

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(INSTALLED)

uninstall:
	@test -f $(INSTALLED) || { echo "uninstall: nothing was installed from $(BUILD)" >&2; exit 1; }
	xargs -d '\n' rm -f < $(INSTALLED)
	@grep -o '^.*/share/\(doc/\)\{0,1\}tessaloop/' $(INSTALLED) | sort -u | while read -r d; do \
	  [ -d "$$d" ] && find "$$d" -depth -type d -empty -delete; done; true
	rm -f $(INSTALLED)

# Only the program and what it installs are built, not the tests.
package: configure
	cmake --build $(BUILD) -j$(JOBS) --target tessaloop tessaloop_assets tessaloop_docs
	cd $(BUILD) && cpack -G DEB
