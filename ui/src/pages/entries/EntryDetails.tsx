// The panel under an entry: who created and changed it, its project, its receipt files and its
// division among the family's members. Each section shows its own failure under it; every change
// reloads the list so the row's badges follow.
import { useEffect, useState } from 'preact/hooks';
import { FolderOpen, Paperclip, Users } from 'lucide-preact';
import { type Attachment, attachmentCommands } from '../../api/attachments';
import { projectCommands } from '../../api/projects';
import { type Share, sharingCommands } from '../../api/sharing';
import type { TransactionView } from '../../api/transactions';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { MoneyInput, Select } from '../../components/Field';
import { familyOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { openAttachment, pickFile } from '../../lib/files';
import { formatMoney, parseMoney } from '../../lib/format';
import * as projectStore from '../../stores/projects';
import { changedLater, equalShares, fileSize, stampText } from './entryDetails';
import './details.css';

const RECEIPT_FILTER = { name: 'Comprovante', extensions: ['pdf', 'png', 'jpg', 'jpeg', 'gif', 'webp', 'heic', 'txt', 'xml'] };

interface DetailsProps {
  entry: TransactionView;
  members: { userId: string; name: string }[];
  /** Reloads the list after a change. */
  onChanged: () => Promise<unknown>;
}

export function EntryDetails({ entry, members, onChanged }: DetailsProps) {
  return (
    <div class="vm-details" id={`detalhes-${entry.id}`}>
      {entry.createdByName && (
        <p class="vm-details-who vm-muted" {...familyOnly}>
          Lançado por {entry.createdByName} em {stampText(entry.createdAt)}
          {changedLater(entry.createdAt, entry.updatedAt) && ` · alterado por ${entry.updatedByName ?? 'alguém'} em ${stampText(entry.updatedAt)}`}
        </p>
      )}
      <ProjectSection entry={entry} onChanged={onChanged} />
      <ReceiptsSection entry={entry} onChanged={onChanged} />
      {entry.type === 'expense' && (
        <div {...familyOnly}>
          <SharesSection entry={entry} members={members} onChanged={onChanged} />
        </div>
      )}
    </div>
  );
}

function ProjectSection({ entry, onChanged }: { entry: TransactionView; onChanged: () => Promise<unknown> }) {
  const own = entry.projectId ?? '';
  const [choice, setChoice] = useState(own);
  const action = useAction();
  useEffect(() => {
    projectStore.load().catch(() => undefined);
  }, []);
  const offered = (projectStore.projects.value ?? []).filter((p) => p.active || p.id === entry.projectId);
  const id = `projeto-${entry.id}`;
  return (
    <section class="vm-details-section">
      <h3 class="vm-details-title">
        <FolderOpen size={14} aria-hidden="true" /> Projeto
      </h3>
      {offered.length === 0 ? (
        <p class="vm-muted vm-details-note">Nenhum projeto ainda. Crie em Projetos (viagem, reforma, carro…).</p>
      ) : (
        <div class="vm-details-line">
          <Select id={id} aria-label="Projeto do lançamento" class="vm-details-select" value={choice} onChange={(e) => setChoice(e.currentTarget.value)}>
            <option value="">Sem projeto</option>
            {offered.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </Select>
          <Button
            size="sm"
            disabled={action.busy || choice === own}
            onClick={() =>
              action.run(async () => {
                await projectCommands.assign([entry.id], choice || null);
                await onChanged();
              })
            }
          >
            Salvar
          </Button>
        </div>
      )}
      <ErrorLine text={action.error} />
    </section>
  );
}

function ReceiptsSection({ entry, onChanged }: { entry: TransactionView; onChanged: () => Promise<unknown> }) {
  const [files, setFiles] = useState<Attachment[]>([]);
  const action = useAction();
  useEffect(() => {
    attachmentCommands.list(entry.id).then(setFiles, () => setFiles([]));
  }, [entry.id]);
  const change = (operation: () => Promise<Attachment[]>) =>
    action.run(async () => {
      setFiles(await operation());
      await onChanged();
    });
  // Cancelling the dialog does nothing.
  const attach = () =>
    action.run(async () => {
      const chosen = await pickFile([RECEIPT_FILTER]);
      if (!chosen) return;
      setFiles(await attachmentCommands.add(entry.id, chosen.arg.path));
      await onChanged();
    });
  return (
    <section class="vm-details-section">
      <h3 class="vm-details-title">
        <Paperclip size={14} aria-hidden="true" /> Comprovantes
      </h3>
      {files.length > 0 && (
        <ul class="vm-details-files" aria-label="Comprovantes">
          {files.map((f) => (
            <li key={f.id} class="vm-details-file">
              <span class="vm-details-file-name" title={f.fileName}>
                {f.fileName}
              </span>
              <span class="vm-muted vm-details-size">{fileSize(f.size)}</span>
              <Button size="sm" variant="outline" onClick={() => action.run(() => openAttachment(f.id))}>
                Abrir
              </Button>
              <Button size="sm" variant="ghost" disabled={action.busy} onClick={() => change(() => attachmentCommands.remove(f.id))}>
                Remover
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div class="vm-details-line">
        <Button size="sm" variant="outline" disabled={action.busy} onClick={attach}>
          <Paperclip size={14} aria-hidden="true" /> Anexar arquivo…
        </Button>
        <span class="vm-muted vm-details-note">PDF ou foto, até 10 MB. Vai junto nos backups.</span>
      </div>
      <ErrorLine text={action.error} />
    </section>
  );
}

function SharesSection({ entry, members, onChanged }: DetailsProps) {
  const [boxes, setBoxes] = useState<Record<string, string>>({});
  const action = useAction();
  useEffect(() => {
    sharingCommands.shares(entry.id).then(
      (shares) => setBoxes(Object.fromEntries(shares.map((s) => [s.userId, formatMoney(s.amount, { symbol: false })]))),
      () => undefined,
    );
  }, [entry.id]);
  const payer = entry.responsibleUserId;
  const read = (text: string | undefined) => (text && text.trim() !== '' ? parseMoney(text) : 0);
  const sum = members.reduce((total, m) => total + (read(boxes[m.userId]) ?? 0), 0);

  const divide = () => {
    const parts = equalShares(entry.amount, members.length);
    setBoxes(Object.fromEntries(members.map((m, i) => [m.userId, formatMoney(parts[i], { symbol: false })])));
  };
  const save = () => {
    const shares: Share[] = [];
    for (const m of members) {
      const amount = read(boxes[m.userId]);
      if (amount === undefined) {
        action.fail('Informe as partes em reais, por exemplo 50,00.');
        return;
      }
      if (amount !== 0) shares.push({ userId: m.userId, amount });
    }
    action.run(async () => {
      await sharingCommands.setShares(entry.id, shares);
      await onChanged();
    });
  };
  const undo = () =>
    action.run(async () => {
      await sharingCommands.setShares(entry.id, []);
      setBoxes({});
      await onChanged();
    });

  return (
    <section class="vm-details-section">
      <h3 class="vm-details-title">
        <Users size={14} aria-hidden="true" /> Dividir com a família
      </h3>
      <p class="vm-muted vm-details-note">
        {payer
          ? `${entry.responsibleName ?? ''} pagou. Informe a parte de cada um; o acerto aparece em Divisão.`
          : 'Escolha o responsável (quem pagou) no lançamento antes de dividir.'}
      </p>
      <div class="vm-details-shares">
        {members.map((m) => {
          const id = `parte-${entry.id}-${m.userId}`;
          return (
            <div key={m.userId} class="vm-field">
              <label class="vm-label" for={id}>
                Parte de {m.name}
              </label>
              <MoneyInput id={id} value={boxes[m.userId] ?? ''} onInput={(e) => setBoxes({ ...boxes, [m.userId]: e.currentTarget.value })} />
            </div>
          );
        })}
      </div>
      <p class="vm-details-note">
        Partes: {formatMoney(sum)} de {formatMoney(entry.amount)}
      </p>
      <div class="vm-details-line">
        <Button size="sm" variant="outline" disabled={!payer} onClick={divide}>
          Dividir igualmente
        </Button>
        <Button size="sm" disabled={action.busy || !payer} onClick={save}>
          Salvar divisão
        </Button>
        {entry.shared && (
          <Button size="sm" variant="ghost" disabled={action.busy} onClick={undo}>
            Desfazer divisão
          </Button>
        )}
      </div>
      <ErrorLine text={action.error} />
    </section>
  );
}
