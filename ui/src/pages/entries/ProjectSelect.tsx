// The project of an entry, shown while some project is active or one is already chosen. The
// projects are read when the form opens; a failure leaves the field hidden.
import { useEffect } from 'preact/hooks';
import { Field, Select } from '../../components/Field';
import { load as loadProjects, projects } from '../../stores/projects';

interface ProjectSelectProps {
  id: string;
  value: string;
  onChange: (projectId: string) => void;
}

export function ProjectSelect({ id, value, onChange }: ProjectSelectProps) {
  useEffect(() => {
    loadProjects().catch(() => undefined);
  }, []);
  const offered = (projects.value ?? []).filter((p) => p.active || p.id === value);
  if (offered.length === 0) return null;
  return (
    <Field label="Projeto" id={id} optional>
      <Select id={id} value={value} onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        <option value="">Sem projeto</option>
        {offered.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </Select>
    </Field>
  );
}
