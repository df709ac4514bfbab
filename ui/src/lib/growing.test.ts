import { describe, expect, it } from 'vitest';
import { inNextTask } from './growing';

// Node has no task scheduler: this is the path of a browser without one (the desktop window's).
describe('inNextTask without a task scheduler', () => {
  it('runs after the current task, in the order asked, and never once cancelled', async () => {
    const ran: string[] = [];
    inNextTask(() => ran.push('primeira'));
    const cancel = inNextTask(() => ran.push('cancelada'));
    inNextTask(() => ran.push('segunda'));
    cancel();
    ran.push('agora');
    await new Promise<void>((resolve) => inNextTask(resolve));
    expect(ran).toEqual(['agora', 'primeira', 'segunda']);
  });
});
