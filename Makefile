# Thin wrapper over the CMake presets: `make run` and `make test` are all a newcomer needs.
PRESET ?= release
PREFIX ?= /usr/local

# The build below runs make again, which would name its folder on entering and leaving it
# ("Entering directory"), lines that a run would show above the program's banner.
MAKEFLAGS += --no-print-directory

.PHONY: run build test asan install uninstall package windows test-windows clean configure

# Everything the preset builds: the program and, where GoogleTest is installed, the tests.
# The first target, so `make` alone builds.
build: configure
	cmake --build --preset $(PRESET)

configure:
	cmake --preset $(PRESET) >/dev/null

# The program alone, so a first run waits for the program's build and not the test suite's.
run: configure
	cmake --build --preset $(PRESET) --target cmatinv
	./build/$(PRESET)/cmatinv

# test_programs comes first: without GoogleTest it stops at once with the reason.
test: configure
	cmake --build --preset $(PRESET) --target test_programs all
	ctest --preset $(PRESET)

asan:
	$(MAKE) test PRESET=asan

# The program, its manual page, the README with the licence, the copyright, the changelog and
# the pages of docs/ under $(DESTDIR)$(PREFIX); no test is built.
install: configure
	cmake --build --preset $(PRESET) --target cmatinv
	DESTDIR='$(DESTDIR)' cmake --install build/$(PRESET) --prefix '$(PREFIX)'

# Removes every file `make install` put under $(DESTDIR)$(PREFIX), and the folders of the
# documentation, which are the program's own. The list is the one CMake records in
# install_manifest.txt (one absolute name a line, the last without a line end), made afresh by
# an install into a scratch folder with the same PREFIX: the manifest left by the last install
# may be of another prefix.
uninstall: configure
	cmake --build --preset $(PRESET) --target cmatinv
	rm -rf build/$(PRESET)/uninstall-scratch
	DESTDIR='$(CURDIR)/build/$(PRESET)/uninstall-scratch' \
	    cmake --install build/$(PRESET) --prefix '$(PREFIX)' >/dev/null
	rm -rf build/$(PRESET)/uninstall-scratch
	while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$(DESTDIR)$$file"; done \
	    <build/$(PRESET)/install_manifest.txt
	docs='$(DESTDIR)'$$(sed -n 's|/copyright$$||p' build/$(PRESET)/install_manifest.txt); \
	    [ ! -d "$$docs" ] || find "$$docs" -depth -type d -empty -print -delete

# build/$(PRESET)/cmatinv_<version>_<arch>.deb of the same files.
package: configure
	cmake --build --preset $(PRESET) --target cmatinv
	cd build/$(PRESET) && cpack

# The Windows program, cross-compiled with MinGW-w64: build/windows/cmatinv.exe.
windows:
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# The end-to-end tests on cmatinv.exe under Wine.
test-windows:
	.ci/windows

clean:
	rm -rf build
