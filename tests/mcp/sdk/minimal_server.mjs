// The smallest server the MCP SDK makes: it answers initialize and tools/list
// with one tool. The MCP benchmark starts it beside `varnok --mcp` to compare.

import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';

const server = new McpServer({ name: 'minimal', version: '1.0.0' });
server.registerTool('complete', { description: 'Signal that this task is finished.' }, async () => ({
  content: [{ type: 'text', text: 'done' }],
}));
await server.connect(new StdioServerTransport());
