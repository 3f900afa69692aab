// Prepended to the module's factory (createSphere). The module's binary,
// sphere.wasm, is instantiated through Module.instantiateWasm: the page
// fetches the binary and compiles it while it streams, once for every run;
// under node it is read here from the file beside the script, of the
// script's name (emscripten's own loader would take node's fetch, which
// takes no file name).
if (!Module['instantiateWasm'] && typeof process == 'object' && typeof require == 'function') {
  Module['instantiateWasm'] = function (imports, receive) {
    var bytes = new Uint8Array(require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm')));
    // Asynchronous, as the hook's callers of every version expect when it
    // gives back no exports.
    WebAssembly.instantiate(bytes, imports).then(function (result) {
      receive(result.instance, result.module);
    });
    return {};
  };
}
