// The host side of src/platform_wasm.cpp, linked in as a JavaScript
// library. The host is picked once, as the module starts: the page's
// terminal when the page passes one as Module.terminal, or else node's
// standard streams.
//
// The page's terminal is an object with read(size, deliver), which calls
// deliver(bytes) once a line is typed, and write(bytes, descriptor), which
// returns the count written or a negative error number.
//
// Each call returns a count, or a negative host error number (EIO's for an
// error that node gives no number).
mergeInto(LibraryManager.library, {
  $sphereHost: null,
  $sphereHost__deps: ['$sphereTerminalHost', '$sphereNodeHost'],
  $sphereHost__postset: 'sphereHost = Module["terminal"] ? sphereTerminalHost(Module["terminal"]) : sphereNodeHost();',

  $sphereTerminalHost: function (terminal) {
    return {
      read: function (buffer, size, wakeUp) {
        terminal.read(size, function (bytes) {
          HEAPU8.set(bytes, buffer);
          wakeUp(bytes.length);
        });
      },
      write: function (descriptor, bytes, size) {
        return terminal.write(HEAPU8.slice(bytes, bytes + size), descriptor);
      },
      kind: function () { return 1; },  // the page's terminal is a console
      // Linux's numbers, for the program's messages; the terminal fails nothing.
      notFound: 2,
      inputOutputError: 5,
    };
  },

  // Node's own file calls, so that pipes, files and terminals behave as they
  // do for a native program, with the host's error numbers.
  $sphereNodeHost: function () {
    var fs = require('fs');
    var errno = require('os').constants.errno;
    var failed = function (e) { return e.errno || -errno.EIO; };
    // Node opens a descriptor 0-2 that the process lacks on /dev/null, for
    // reading and writing, before the program starts; a shell opens
    // /dev/null for output write-only. An output descriptor so opened is the
    // missing one it stands for. (Input is left so: a process given no input
    // at all reads its end at once.)
    var reopenedByNode = function (descriptor) {
      try {
        return fs.readlinkSync('/proc/self/fd/' + descriptor) === '/dev/null'
          && /^flags:\s*[0-7]*2$/m.test(fs.readFileSync('/proc/self/fdinfo/' + descriptor, 'latin1'));
      } catch (e) {
        return false;  // no /proc: taken as the descriptor it is
      }
    };
    // A request, made again where the system interrupted it, and where a
    // descriptor that another program left in non-blocking mode answers
    // EAGAIN (no input yet, a full pipe): node has no call that waits until
    // a descriptor is ready, so the host sleeps a moment before asking again.
    var pause = new Int32Array(new SharedArrayBuffer(4));
    var repeated = function (request) {
      for (;;) {
        try {
          return request();
        } catch (e) {
          if (e.code === 'EAGAIN' || e.code === 'EWOULDBLOCK')
            Atomics.wait(pause, 0, 0, 10);
          else if (e.code !== 'EINTR')
            throw e;
        }
      }
    };
    return {
      read: function (buffer, size, wakeUp) {
        try {
          wakeUp(repeated(function () { return fs.readSync(0, HEAPU8, buffer, size, null); }));
        } catch (e) {
          wakeUp(e.code === 'EPIPE' ? 0 : failed(e));  // a broken pipe ends the input
        }
      },
      write: function (descriptor, bytes, size) {
        try {
          return repeated(function () { return fs.writeSync(descriptor, HEAPU8, bytes, size, null); });
        } catch (e) {
          return failed(e);
        }
      },
      kind: function (descriptor) {
        try {
          if (descriptor !== 0 && reopenedByNode(descriptor))
            return -errno.EBADF;
          return fs.fstatSync(descriptor).isCharacterDevice() ? 1 : 0;
        } catch (e) {
          return e.errno || -errno.EBADF;
        }
      },
      notFound: errno.ENOENT,
      inputOutputError: errno.EIO,
    };
  },

  // The read is the one call that waits: in the page through Asyncify, under
  // node it returns at once without unwinding.
  sphere_host_read__deps: ['$sphereHost'],
  sphere_host_read: function (buffer, size) {
    return Asyncify.handleSleep(function (wakeUp) {
      sphereHost.read(buffer, size, wakeUp);
    });
  },
  sphere_host_write__deps: ['$sphereHost'],
  sphere_host_write: function (descriptor, bytes, size) {
    return sphereHost.write(descriptor, bytes, size);
  },
  // 1 for a character device, 0 for anything else, a negative error number
  // when the descriptor is not open.
  sphere_host_descriptor_kind__deps: ['$sphereHost'],
  sphere_host_descriptor_kind: function (descriptor) {
    return sphereHost.kind(descriptor);
  },
  // The host system's numbers for a missing file (ENOENT) and for an
  // input/output error (EIO).
  sphere_host_not_found_number__deps: ['$sphereHost'],
  sphere_host_not_found_number: function () {
    return sphereHost.notFound;
  },
  sphere_host_input_output_error_number__deps: ['$sphereHost'],
  sphere_host_input_output_error_number: function () {
    return sphereHost.inputOutputError;
  },
});
