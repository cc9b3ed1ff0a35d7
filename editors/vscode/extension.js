// The Orvale BASIC extension: the language and its grammar come from
// package.json alone; this starts the debugger, orvale-run --dap, and lets F5
// debug the open program without a launch.json.
'use strict';
const vscode = require('vscode');

function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('orvale', {
      createDebugAdapterDescriptor() {
        const runner = vscode.workspace.getConfiguration('orvale').get('runnerPath') || 'orvale-run';
        return new vscode.DebugAdapterExecutable(runner, ['--dap']);
      },
    }),
    vscode.debug.registerDebugConfigurationProvider('orvale', {
      resolveDebugConfiguration(folder, config) {
        if (!config.type && !config.request && !config.name) {
          const editor = vscode.window.activeTextEditor;
          if (editor && editor.document.languageId === 'orvale-basic') {
            config.type = 'orvale';
            config.name = 'Debug the BASIC program';
            config.request = 'launch';
            config.program = '${file}';
            config.stopOnEntry = true;
          }
        }
        if (!config.program) {
          return vscode.window
            .showInformationMessage('Open a BASIC program (.bas) to debug it')
            .then(() => undefined);
        }
        return config;
      },
    }),
  );
}

function deactivate() {}

module.exports = { activate, deactivate };
