/**
 * The page's main-thread work per frame, read from a Chromium trace: the thread's tasks grouped
 * by the frame they fall in (from the start of one frame's main-thread update to the next), with
 * their wall time and the CPU time the thread was given. The CPU time is what the page's own work
 * costs even while other processes hold the machine's cores; the wall time is what the screen saw.
 */

/** The trace categories the reading needs: the thread's tasks, its event dispatches, its frames. */
export const FRAME_WORK_CATEGORIES = ["disabled-by-default-devtools.timeline", "devtools.timeline", "cc", "benchmark"];

export interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: { data?: { type?: string } };
}

/** Work on the main thread, in milliseconds. */
export interface Work {
  wall: number;
  cpu: number;
}

/** One frame's work; `at` is when the frame started, from the first frame. */
export interface FrameWork extends Work {
  at: number;
}

const TASK_NAMES = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);
const FRAME_START = "ProxyMain::BeginMainFrame";

const thread_of = (event: TraceEvent) => `${event.pid}:${event.tid}`;
const end_of = (event: TraceEvent) => event.ts + (event.dur ?? 0);
const work_of = (task: TraceEvent): Work => ({ wall: (task.dur ?? 0) / 1000, cpu: (task.tdur ?? task.dur ?? 0) / 1000 });

/** The outermost tasks of the event's thread in time order (a task run inside another is part of it). */
function outer_tasks(events: TraceEvent[], thread: string): TraceEvent[] {
  const tasks: TraceEvent[] = [];
  for (const task of events.filter((e) => e.ph === "X" && TASK_NAMES.has(e.name) && thread_of(e) === thread).sort((a, b) => a.ts - b.ts)) {
    if (tasks.length === 0 || task.ts >= end_of(tasks[tasks.length - 1])) tasks.push(task);
  }
  return tasks;
}

/** The first dispatch of the event type, and the page's main thread that ran it. */
function dispatch_of(events: TraceEvent[], event_type: string): { dispatched: TraceEvent; thread: string } {
  const dispatched = events.find((e) => e.name === "EventDispatch" && e.args?.data?.type === event_type);
  if (!dispatched) throw new Error(`the trace holds no ${event_type} event`);
  return { dispatched, thread: thread_of(dispatched) };
}

/** The outer task that ran the event's first dispatch. */
function task_of(tasks: TraceEvent[], dispatched: TraceEvent): TraceEvent {
  const task = tasks.find((one) => one.ts <= dispatched.ts && dispatched.ts < end_of(one));
  if (!task) throw new Error(`the ${dispatched.args?.data?.type} event ran outside a task`);
  return task;
}

/**
 * The main thread's work per frame from the task that dispatched the `from` event to the end of
 * the one that dispatched the `until` event: each task counts to the frame whose span it ends in
 * (the task that runs a frame's update starts just before the update does). The first span runs
 * from the `from` event's task to the first frame.
 */
export function frame_work(events: TraceEvent[], from: string, until: string): FrameWork[] {
  const first = dispatch_of(events, from);
  const tasks = outer_tasks(events, first.thread);
  const start = task_of(tasks, first.dispatched).ts;
  const end = end_of(task_of(tasks, dispatch_of(events, until).dispatched));
  const starts = events
    .filter((e) => e.name === FRAME_START && e.ph === "X" && thread_of(e) === first.thread && start < e.ts && e.ts < end)
    .map((e) => e.ts)
    .sort((a, b) => a - b);
  const bounds = [start, ...starts, end];
  const frames: FrameWork[] = bounds.slice(0, -1).map((ts) => ({ at: (ts - start) / 1000, wall: 0, cpu: 0 }));
  let frame = 0;
  for (const task of tasks) {
    if (task.ts < start) continue;
    if (end_of(task) > end) break;
    while (end_of(task) > bounds[frame + 1]) frame++;
    const { wall, cpu } = work_of(task);
    frames[frame].wall += wall;
    frames[frame].cpu += cpu;
  }
  return frames;
}

/** The longest of the main thread's tasks after the one that dispatched the event (by CPU time). */
export function longest_task_after(events: TraceEvent[], event_type: string): Work {
  const { dispatched, thread } = dispatch_of(events, event_type);
  const tasks = outer_tasks(events, thread);
  const after = end_of(task_of(tasks, dispatched));
  return tasks
    .filter((task) => task.ts >= after)
    .map(work_of)
    .reduce((most, work) => (work.cpu > most.cpu ? work : most), { wall: 0, cpu: 0 });
}
