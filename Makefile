# The commands of the README. `make build` only builds; `make test` first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: build run test sanitize deps clean format install uninstall package web
PREFIX ?= /usr/local

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/pictures && ../quiet-rain

# The demo in a web page, build/web/quiet-rain.html: part of the build where Emscripten and the
# console fonts are installed (make deps installs them), which prints its size.
web: build
	@if [ ! -f $(BUILD)/web/quiet-rain.html ]; then \
	  echo "make web: no page: Emscripten (emcmake) or the console fonts are missing; make deps installs them"; \
	  exit 1; fi

deps:
	bash tools/install-deps.sh

# Installs what `make build` built under PREFIX (default /usr/local): the demo in games/, the
# capture tool in bin/. It builds nothing, so that `sudo make install` writes no file into the
# build tree as root but the list of what it installed. DESTDIR stages the install in a folder of
# its own.
install:
	@if [ ! -x $(BUILD)/quiet-rain ]; then \
	  echo "make install: nothing built in $(BUILD); run make build first"; exit 1; fi
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes the files that the last `make install` from this build tree wrote, by the list it left
# in the tree (under the same DESTDIR, which the list leaves out), and the folders of the demo's
# own that it leaves empty.
uninstall:
	@if [ ! -f $(BUILD)/install_manifest.txt ]; then \
	  echo "make uninstall: no $(BUILD)/install_manifest.txt: nothing was installed from $(BUILD)"; \
	  exit 1; fi
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -r -d '\n' rm -fv --
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -r -d '\n' -n 1 dirname | \
	  grep '/quiet-rain\(-capture\)\?\(/docs\)\?$$' | sort -ru | \
	  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm -f $(BUILD)/install_manifest.txt

# Builds the Debian packages build/quiet-rain_VERSION_ARCH.deb (the demo) and
# build/quiet-rain-capture_VERSION_ARCH.deb (the capture tool), the installed files under /usr.
# Their maintainer is taken from DEBFULLNAME and DEBEMAIL, as Debian's own tools take it.
package: build
	cd $(BUILD) && cpack -G DEB

test:
	$(MAKE) deps
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	$(MAKE) deps
	$(MAKE) build BUILD=build-sanitize CMAKE_ARGS="-DQUIET_RAIN_SANITIZE=ON $(CMAKE_ARGS)"
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize build-clang build-fuzz

# Lays out every C++ file with .clang-format; the test suite checks that the tree follows it.
format:
	bash tools/format.sh

# One picture of every scene for the README, taken in virtual time: the menu, then each scene at a
# moment that shows it well (the menu's "2" comes at 1 s, and each scene lasts about 10 s): the
# guy with a ball over his head, the box dance while its three rectangles stand apart.
.PHONY: screenshots
screenshots: deps build
	mkdir -p docs
	cd $(BUILD)/pictures && ../quiet-rain-capture \
	  --screenshot 0.5:$(CURDIR)/docs/menu.png \
	  --screenshot 6:$(CURDIR)/docs/guy.png \
	  --screenshot 17.4:$(CURDIR)/docs/box-dance.png \
	  --screenshot 28:$(CURDIR)/docs/skull.png \
	  --screenshot 40:$(CURDIR)/docs/credits-rain.png \
	  --screenshot 49:$(CURDIR)/docs/text.png \
	  --screenshot 59:$(CURDIR)/docs/end.png
	# What each view looks like in a terminal: the guy and the credits rain in the wide view at
	# 160 x 50, the full view at 80 x 50 and the half-block view at 80 x 24.
	cd $(BUILD)/pictures && for view in wide:160x50 full:80x50 half:80x24; do \
	  ../quiet-rain-capture --size $${view#*:} --view $${view%%:*} \
	    --terminal-screenshot 6:$(CURDIR)/docs/view-$${view%%:*}-guy.png \
	    --terminal-screenshot 40:$(CURDIR)/docs/view-$${view%%:*}-credits-rain.png || exit 1; \
	done

# The animation at the top of the README: the whole run in virtual time, at most 35 frames a second
# (every second frame of the box dance; browsers stretch delays under 2 hundredths, so an uncapped
# 70 a second would play slow), which keeps the file under 4 MB; the size is checked.
.PHONY: animation
animation: deps build
	mkdir -p docs
	cd $(BUILD)/pictures && ../quiet-rain-capture --animation $(CURDIR)/docs/demo.gif --fps 35
	@size=$$(stat -c %s docs/demo.gif); if [ $$size -gt 4000000 ]; then \
	  echo "docs/demo.gif is $$size bytes, more than 4 MB"; exit 1; fi
